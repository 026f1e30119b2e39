# Host time that guests asking for the most host work per call can take.
add_executable(hostile_bench ${CMAKE_CURRENT_LIST_DIR}/hostile_bench.cpp)
target_compile_definitions(hostile_bench PRIVATE VANTREL_BINARY_DIR="${CMAKE_BINARY_DIR}")
set_target_properties(hostile_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
add_dependencies(hostile_bench vantrel bench_hostile_disc)
