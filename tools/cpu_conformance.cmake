# 68000 conformance runner over the single-step test vectors.
add_executable(cpu_conformance ${CMAKE_CURRENT_LIST_DIR}/cpu_conformance.cpp)
target_link_libraries(cpu_conformance PRIVATE vantrel_core)
set_target_properties(cpu_conformance PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
# Every instruction must pass on state, except the two groups whose recorded
# results are not trusted.
add_test(NAME cpu_conformance
         COMMAND cpu_conformance --require-all-except TAS,TRAPV ${CMAKE_SOURCE_DIR}/../shared/m68000-tests)
