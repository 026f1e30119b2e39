# cmake -DINPUT=FILE -DOUTPUT=FILE.cpp -DNAME=NAME -P embed_file.cmake
#
# Writes OUTPUT, a C++ file defining the bytes of INPUT as
#   extern const unsigned char NAME[]; extern const unsigned long NAME_size;
cmake_minimum_required(VERSION 3.25)
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUTPUT}
  "// Generated from ${INPUT} by cmake/embed_file.cmake.\n"
  "extern const unsigned char ${NAME}[];\nextern const unsigned long ${NAME}_size;\n"
  "alignas(4) const unsigned char ${NAME}[] = {${bytes}};\n"
  "const unsigned long ${NAME}_size = ${size};\n")
