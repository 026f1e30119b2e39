# Speed of the 68000 core on a fixed guest instruction mix.
add_executable(cpu_bench ${CMAKE_CURRENT_LIST_DIR}/cpu_bench.cpp)
target_link_libraries(cpu_bench PRIVATE vantrel_core)
