# Host time of the audio work (a CD play with sound and a looping soundmap)
# per emulated second, beside the core's time for the same emulated second.
add_executable(audio_bench ${CMAKE_CURRENT_LIST_DIR}/audio_bench.cpp)
target_link_libraries(audio_bench PRIVATE vantrel_core)
target_compile_definitions(audio_bench PRIVATE VANTREL_BINARY_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(audio_bench vantrel bench_spinner_disc)
