# 68000 conformance runner over the single-step test vectors.
add_executable(cpu_conformance ${CMAKE_CURRENT_LIST_DIR}/cpu_conformance.cpp)
target_link_libraries(cpu_conformance PRIVATE vantrel_core)
set_target_properties(cpu_conformance PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# The test runs the full vector set when one is at hand: the folder named by
# VANTREL_M68K_VECTORS (a CMake or environment variable), else the set beside
# the source tree. Otherwise it runs the subset kept in the repository, which
# the build unpacks.
set(VANTREL_M68K_VECTORS "" CACHE PATH "Folder of the full 68000 single-step test vectors (empty: find or use the subset)")
set(m68k_vectors ${VANTREL_M68K_VECTORS})
if(NOT m68k_vectors AND DEFINED ENV{VANTREL_M68K_VECTORS})
  set(m68k_vectors $ENV{VANTREL_M68K_VECTORS})
endif()
if(NOT m68k_vectors AND EXISTS ${CMAKE_SOURCE_DIR}/../shared/m68000-tests)
  cmake_path(SET m68k_vectors NORMALIZE ${CMAKE_SOURCE_DIR}/../shared/m68000-tests)
endif()
if(NOT m68k_vectors)
  set(m68k_archive ${CMAKE_SOURCE_DIR}/tests/data/m68000/vectors.tar.xz)
  set(m68k_vectors ${CMAKE_BINARY_DIR}/m68000-vectors)
  add_custom_command(
    OUTPUT ${m68k_vectors}/unpacked
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${m68k_vectors}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${m68k_vectors}
    COMMAND ${CMAKE_COMMAND} -E chdir ${m68k_vectors} ${CMAKE_COMMAND} -E tar xf ${m68k_archive}
    COMMAND ${CMAKE_COMMAND} -E touch ${m68k_vectors}/unpacked
    DEPENDS ${m68k_archive}
    COMMENT "Unpacking the 68000 test vector subset"
    VERBATIM)
  add_custom_target(m68k_vectors ALL DEPENDS ${m68k_vectors}/unpacked)
  message(STATUS "68000 conformance: the subset in tests/data/m68000")
else()
  message(STATUS "68000 conformance: the full set in ${m68k_vectors}")
endif()

# Every instruction must pass on state, except the two groups whose recorded
# results are not trusted.
add_test(NAME cpu_conformance
         COMMAND cpu_conformance --require-all-except TAS,TRAPV ${m68k_vectors})
