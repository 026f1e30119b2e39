# cdi_author: writes CD-i disc images (BIN of raw Mode 2 sectors and a CUE
# sheet) from a manifest; the guest discs and the disc tests are built with it.
add_executable(cdi_author ${CMAKE_CURRENT_LIST_DIR}/cdi_author.cpp)
set_target_properties(cdi_author PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
