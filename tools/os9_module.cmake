# os9_module: completes OS-9 modules (header, parity, CRC) from flat 68000
# bodies; the guest programs are built with it (guest/guest.cmake).
add_executable(os9_module ${CMAKE_CURRENT_LIST_DIR}/os9_module.cpp ${CMAKE_SOURCE_DIR}/kernel/module_format.cpp)
target_include_directories(os9_module PRIVATE ${CMAKE_SOURCE_DIR})
set_target_properties(os9_module PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
