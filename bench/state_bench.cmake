# The cost of saved states and of rewind: capture, save and load times, file
# sizes, and the memory and capture time of a minute of rewind.
add_executable(state_bench ${CMAKE_CURRENT_LIST_DIR}/state_bench.cpp)
target_link_libraries(state_bench PRIVATE vantrel_core)
target_compile_definitions(state_bench PRIVATE VANTREL_BINARY_DIR="${CMAKE_BINARY_DIR}")
set_target_properties(state_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
add_dependencies(state_bench state_disc demo_disc)
