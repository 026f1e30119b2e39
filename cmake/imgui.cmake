# Dear ImGui, which draws the window's menu and messages: its sources (with
# the SDL3 and SDL renderer backends) as scripts/setup.sh installs them into
# the dependency prefix, compiled here with the player's compiler and flags.
# The window's font, DejaVu Sans, is embedded into the player as data.
set(VANTREL_IMGUI_DIR "${VANTREL_DEPS_PREFIX}/src/imgui" CACHE PATH "Dear ImGui sources with its SDL3 backends")
if(NOT EXISTS ${VANTREL_IMGUI_DIR}/imgui.h OR NOT EXISTS ${VANTREL_IMGUI_DIR}/backends/imgui_impl_sdl3.cpp)
  message(FATAL_ERROR "no Dear ImGui sources in ${VANTREL_IMGUI_DIR}: run scripts/setup.sh")
endif()
add_library(imgui STATIC
  ${VANTREL_IMGUI_DIR}/imgui.cpp ${VANTREL_IMGUI_DIR}/imgui_draw.cpp ${VANTREL_IMGUI_DIR}/imgui_tables.cpp
  ${VANTREL_IMGUI_DIR}/imgui_widgets.cpp ${VANTREL_IMGUI_DIR}/backends/imgui_impl_sdl3.cpp
  ${VANTREL_IMGUI_DIR}/backends/imgui_impl_sdlrenderer3.cpp)
# Its headers are not ours to warn about; the player's own code keeps its warnings.
target_include_directories(imgui SYSTEM PUBLIC ${VANTREL_IMGUI_DIR} ${VANTREL_IMGUI_DIR}/backends)
target_compile_definitions(imgui PUBLIC IMGUI_DISABLE_OBSOLETE_FUNCTIONS IMGUI_DISABLE_DEFAULT_FONT)
target_compile_options(imgui PRIVATE -w)
target_link_libraries(imgui PUBLIC SDL3::SDL3)

set(VANTREL_FONT_FILE "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf" CACHE FILEPATH
    "TrueType font of the window's menu and messages (fonts-dejavu-core)")
if(NOT EXISTS ${VANTREL_FONT_FILE})
  message(FATAL_ERROR "no font at ${VANTREL_FONT_FILE}: run scripts/setup.sh (fonts-dejavu-core)")
endif()
set(VANTREL_FONT_SOURCE ${CMAKE_BINARY_DIR}/generated/window_font.cpp)
add_custom_command(OUTPUT ${VANTREL_FONT_SOURCE}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${VANTREL_FONT_FILE} -DOUTPUT=${VANTREL_FONT_SOURCE} -DNAME=window_font
          -P ${CMAKE_SOURCE_DIR}/cmake/embed_file.cmake
  DEPENDS ${VANTREL_FONT_FILE} ${CMAKE_SOURCE_DIR}/cmake/embed_file.cmake
  COMMENT "Embedding the window's font"
  VERBATIM)
