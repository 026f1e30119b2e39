# cmake -DSOURCE_DIR=... -DRELEASE=... -DOUTPUT=... -P write_version.cmake
#
# Writes OUTPUT, a C++ file defining program_version(): "vantrel RELEASE",
# then " (commit HASH)" when SOURCE_DIR is the top of a git checkout, with
# ", modified" when tracked files differ from that commit. Without git, or
# from an unpacked source archive, the release number stands alone.
cmake_minimum_required(VERSION 3.25)
set(text "vantrel ${RELEASE}")

find_program(GIT_PROGRAM git)
if(GIT_PROGRAM)
  # --no-optional-locks: a build must never hold the index lock while the
  # developer runs git.
  set(git ${GIT_PROGRAM} --no-optional-locks -C ${SOURCE_DIR})
  execute_process(COMMAND ${git} rev-parse --show-toplevel
                  OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed ERROR_QUIET)
  # Sources unpacked inside some other checkout must not take its commit.
  if(NOT failed)
    file(REAL_PATH "${top}" top)
    file(REAL_PATH "${SOURCE_DIR}" source)
    if(NOT top STREQUAL source)
      set(failed 1)
    endif()
  endif()
  if(NOT failed)
    execute_process(COMMAND ${git} rev-parse --short=12 HEAD
                    OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed ERROR_QUIET)
  endif()
  if(NOT failed AND commit MATCHES "^[0-9a-f]+$")
    execute_process(COMMAND ${git} status --porcelain --untracked-files=no
                    OUTPUT_VARIABLE changes RESULT_VARIABLE failed ERROR_QUIET)
    if(NOT failed AND NOT changes STREQUAL "")
      set(text "${text} (commit ${commit}, modified)")
    else()
      set(text "${text} (commit ${commit})")
    endif()
  endif()
endif()

file(CONFIGURE OUTPUT ${OUTPUT} @ONLY CONTENT
"// Written by the build (cmake/write_version.cmake); do not edit.
#include \"app/version.h\"

const char* program_version()
{
    return \"@text@\";
}
")
