# Emulated seconds per host second for a mostly idle disc and a busy one.
add_executable(run_bench ${CMAKE_CURRENT_LIST_DIR}/run_bench.cpp)
target_compile_definitions(run_bench PRIVATE VANTREL_BINARY_DIR="${CMAKE_BINARY_DIR}")
set_target_properties(run_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
add_dependencies(run_bench vantrel bench_sleeper_disc bench_spinner_disc)
