# The time from a host input event to the present of the first frame that
# shows it, in the window, on a disc whose picture follows the pointer (needs
# a display: xvfb-run).
add_executable(input_latency_bench ${CMAKE_CURRENT_LIST_DIR}/input_latency_bench.cpp)
target_link_libraries(input_latency_bench PRIVATE vantrel_window)
target_compile_definitions(input_latency_bench PRIVATE VANTREL_BINARY_DIR="${CMAKE_BINARY_DIR}")
set_target_properties(input_latency_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
add_dependencies(input_latency_bench bench_follow_disc)
