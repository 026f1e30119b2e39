# The libraries of the Windows build: static SDL3, zstd and libchdr from the
# Windows dependency prefix (scripts/setup.sh builds them) and Debian's
# MinGW-w64 zlib. Everything is linked statically, the compilers' own
# runtime included, so that the player needs no DLL beside it.
find_package(SDL3 3.2 CONFIG REQUIRED)
find_package(zstd CONFIG REQUIRED)
set(ZLIB_USE_STATIC_LIBS ON)
find_package(ZLIB REQUIRED)
find_library(CHDR_LIBRARY chdr-static REQUIRED)
find_library(CHDR_LZMA_LIBRARY chdr-lzma REQUIRED)
find_path(CHDR_INCLUDE_DIR chd.h PATH_SUFFIXES libchdr REQUIRED)

# Imported, so that its headers count as the system's (no warnings from them).
add_library(vantrel_chdr INTERFACE IMPORTED)
set_target_properties(vantrel_chdr PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${CHDR_INCLUDE_DIR}
  INTERFACE_LINK_LIBRARIES "${CHDR_LIBRARY};${CHDR_LZMA_LIBRARY};zstd::libzstd_static;ZLIB::ZLIB")
set(VANTREL_DISC_LIBRARIES vantrel_chdr zstd::libzstd_static)

add_link_options(-static)
# localtime_r, as on Linux (the C runtime's thread-safe localtime_s beneath).
add_compile_definitions(_POSIX_THREAD_SAFE_FUNCTIONS=200112L)

# Programs built here run under Wine on the build machine, in the build's
# own Wine prefix (ctest and the tests' scripts).
set(CMAKE_CROSSCOMPILING_EMULATOR sh ${CMAKE_SOURCE_DIR}/tests/windows/wine.sh ${CMAKE_BINARY_DIR}/wine)
