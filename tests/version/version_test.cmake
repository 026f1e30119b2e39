# cmake -DSCRIPT=write_version.cmake -DWORK=folder -P version_test.cmake
#
# Runs the version writer on sources in a scratch folder: not a checkout, a
# clean checkout, a checkout with a changed file, and sources unpacked inside
# somebody else's checkout.
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/sources)
file(WRITE ${WORK}/sources/file.txt "one\n")

set(failures 0)
function(expect_version source_dir pattern what)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${source_dir} -DRELEASE=2.3.4
                          -DOUTPUT=${WORK}/version.cpp -P ${SCRIPT}
                  RESULT_VARIABLE failed ERROR_VARIABLE errors)
  file(READ ${WORK}/version.cpp generated)
  if(failed OR NOT errors STREQUAL "" OR NOT generated MATCHES "return \"${pattern}\";")
    message(SEND_ERROR "${what}: expected \"${pattern}\", got:\n${generated}${errors}")
    math(EXPR failures "${failures} + 1")
    set(failures ${failures} PARENT_SCOPE)
  endif()
endfunction()

find_program(GIT_PROGRAM git REQUIRED)
function(git)
  execute_process(COMMAND ${GIT_PROGRAM} -c user.name=test -c user.email=test@invalid -C ${WORK}/sources ${ARGN}
                  OUTPUT_VARIABLE out OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(git_out "${out}" PARENT_SCOPE)
endfunction()

expect_version(${WORK}/sources "vantrel 2\\.3\\.4" "not a checkout")

git(init -q)
git(add file.txt)
git(commit -q -m first)
git(rev-parse --short=12 HEAD)
set(commit ${git_out})
expect_version(${WORK}/sources "vantrel 2\\.3\\.4 \\(commit ${commit}\\)" "clean checkout")

file(WRITE ${WORK}/sources/untracked.txt "new\n")
expect_version(${WORK}/sources "vantrel 2\\.3\\.4 \\(commit ${commit}\\)" "untracked file only")

file(WRITE ${WORK}/sources/file.txt "two\n")
expect_version(${WORK}/sources "vantrel 2\\.3\\.4 \\(commit ${commit}, modified\\)" "changed file")

file(MAKE_DIRECTORY ${WORK}/sources/unpacked)
expect_version(${WORK}/sources/unpacked "vantrel 2\\.3\\.4" "inside another checkout")

if(failures EQUAL 0)
  file(REMOVE_RECURSE ${WORK})
endif()
