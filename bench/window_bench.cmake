# What the window costs beside the emulation, and how much sound waits on the
# host stream, on the looped music disc (needs a display: xvfb-run).
add_executable(window_bench ${CMAKE_CURRENT_LIST_DIR}/window_bench.cpp)
target_link_libraries(window_bench PRIVATE vantrel_window)
target_compile_definitions(window_bench PRIVATE VANTREL_BINARY_DIR="${CMAKE_BINARY_DIR}")
set_target_properties(window_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
add_dependencies(window_bench bench_music_disc)
