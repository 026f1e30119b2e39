# cdi_picture: converts PNG and PPM pictures into plane data and colour loads
# for the guest discs (guest/video.cmake, guest/demo.cmake). Its encoders are
# a library of their own so that the tool tests can call them directly.
find_package(ZLIB REQUIRED)
add_library(picture_codec STATIC ${CMAKE_CURRENT_LIST_DIR}/picture_codec.cpp)
target_include_directories(picture_codec PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(picture_codec PUBLIC ZLIB::ZLIB)
add_executable(cdi_picture ${CMAKE_CURRENT_LIST_DIR}/cdi_picture.cpp)
target_link_libraries(cdi_picture PRIVATE picture_codec)
set_target_properties(cdi_picture PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

function(cdi_picture_link_tests)
  if(TARGET test_tools)
    target_link_libraries(test_tools PRIVATE picture_codec)
    add_dependencies(test_tools cdi_picture)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL cdi_picture_link_tests)

# cdi_paint: the procedural pictures of the guest discs (test strips, the
# test colour table, the demo's landscape) as PPM files for cdi_picture.
add_executable(cdi_paint ${CMAKE_CURRENT_LIST_DIR}/cdi_paint.cpp)
set_target_properties(cdi_paint PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
