# Speed of the display renderer: fields per host second for two demanding
# pictures, and the demo disc's emulated seconds per host second with and
# without a PNG of every field.
add_executable(video_bench ${CMAKE_CURRENT_LIST_DIR}/video_bench.cpp)
target_link_libraries(video_bench PRIVATE vantrel_core)
target_compile_definitions(video_bench PRIVATE VANTREL_BINARY_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(video_bench vantrel demo_disc)
