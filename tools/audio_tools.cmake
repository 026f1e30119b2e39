# The sound tools: the ADPCM encoder (a library, also used by the tests),
# adpcm_encode that puts sound on our discs, and music_synth that composes the
# demo disc's music and effect.
add_library(adpcm_encoder STATIC ${CMAKE_CURRENT_LIST_DIR}/adpcm_encoder.cpp)
target_link_libraries(adpcm_encoder PUBLIC vantrel_core) # the decoder's group layout
target_include_directories(adpcm_encoder PUBLIC ${CMAKE_SOURCE_DIR})
add_executable(adpcm_encode ${CMAKE_CURRENT_LIST_DIR}/adpcm_encode.cpp)
target_link_libraries(adpcm_encode PRIVATE adpcm_encoder)
set_target_properties(adpcm_encode PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
add_executable(music_synth ${CMAKE_CURRENT_LIST_DIR}/music_synth.cpp)
set_target_properties(music_synth PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# The tool tests encode with the library and run both tools.
function(audio_tools_add_test_dependencies)
  if(TARGET test_tools)
    target_link_libraries(test_tools PRIVATE adpcm_encoder)
    add_dependencies(test_tools adpcm_encode music_synth)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL audio_tools_add_test_dependencies)
