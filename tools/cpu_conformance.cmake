# 68000 conformance runner over the single-step test vectors.
add_executable(cpu_conformance ${CMAKE_CURRENT_LIST_DIR}/cpu_conformance.cpp)
target_link_libraries(cpu_conformance PRIVATE vantrel_core)
set_target_properties(cpu_conformance PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
# Every instruction must pass on state, except the two groups whose recorded
# results are not trusted.
# The vectors live beside the checkout; VANTREL_M68K_VECTORS points elsewhere.
set(default_vectors ${CMAKE_SOURCE_DIR}/../shared/m68000-tests)
if(NOT EXISTS ${default_vectors} AND EXISTS /work/shared/m68000-tests)
  set(default_vectors /work/shared/m68000-tests)
endif()
set(VANTREL_M68K_VECTORS ${default_vectors} CACHE PATH "Folder of the 68000 single-step test vectors")
add_test(NAME cpu_conformance
         COMMAND cpu_conformance --require-all-except TAS,TRAPV ${VANTREL_M68K_VECTORS})
