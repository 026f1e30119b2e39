# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 compilers (the
# posix thread model, whose std::thread and std::mutex SDL's users expect).
# Libraries are looked up only in the compilers' own root and in the Windows
# dependency prefix, never among the build machine's own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_AR x86_64-w64-mingw32-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB x86_64-w64-mingw32-gcc-ranlib-posix CACHE FILEPATH "")

if(NOT VANTREL_WIN_DEPS_PREFIX)
  if(DEFINED ENV{VANTREL_WIN_DEPS})
    set(VANTREL_WIN_DEPS_PREFIX $ENV{VANTREL_WIN_DEPS})
  else()
    set(VANTREL_WIN_DEPS_PREFIX /opt/vantrel-deps-win64)
  endif()
endif()
set(VANTREL_WIN_DEPS_PREFIX ${VANTREL_WIN_DEPS_PREFIX} CACHE PATH "Prefix holding the Windows builds of SDL3, zstd and libchdr")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VANTREL_WIN_DEPS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${VANTREL_WIN_DEPS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
