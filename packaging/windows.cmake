# The Windows release, `make windows`: build-win64/vantrel-VERSION-win64.zip,
# a folder to unzip anywhere with the player, the demo disc, the README and
# the licences. The player is linked statically: no DLL goes with it.
#
# vantrel.exe is a windowed program: started from Explorer it opens no
# console. vantrel.com is the same player as a console program: typed as
# "vantrel" in cmd or PowerShell it is found before vantrel.exe, and the
# console waits for it, shows what it prints and gets its exit code.
set(VANTREL_LINUX_BUILD "" CACHE PATH
    "The Linux build of the same source: its demo disc goes into the zip, and the Windows outputs must equal its own")
set(VANTREL_WIN_LICENSES ${VANTREL_WIN_DEPS_PREFIX}/share/licenses)

set_target_properties(vantrel PROPERTIES WIN32_EXECUTABLE ON)
add_executable(vantrel_console app/main.cpp)
set_target_properties(vantrel_console PROPERTIES OUTPUT_NAME vantrel SUFFIX .com)
target_link_libraries(vantrel_console PRIVATE vantrel_window)

# The icon Explorer shows for both, rendered from the SVG at the sizes
# Windows picks from.
find_program(RSVG_CONVERT rsvg-convert)
find_program(IMAGEMAGICK_CONVERT convert)
if(RSVG_CONVERT AND IMAGEMAGICK_CONVERT)
  enable_language(RC)
  set(icon_build ${CMAKE_BINARY_DIR}/icon)
  set(icon_pngs)
  foreach(size 16 24 32 48 64 256)
    list(APPEND icon_pngs ${icon_build}/${size}.png)
    add_custom_command(OUTPUT ${icon_build}/${size}.png
      COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_build}
      COMMAND ${RSVG_CONVERT} --width ${size} --height ${size} --output ${icon_build}/${size}.png
              ${CMAKE_SOURCE_DIR}/packaging/vantrel.svg
      DEPENDS ${CMAKE_SOURCE_DIR}/packaging/vantrel.svg
      VERBATIM)
  endforeach()
  add_custom_command(OUTPUT ${icon_build}/vantrel.ico
    COMMAND ${IMAGEMAGICK_CONVERT} ${icon_pngs} ${icon_build}/vantrel.ico
    DEPENDS ${icon_pngs}
    VERBATIM)
  file(CONFIGURE OUTPUT ${icon_build}/vantrel.rc CONTENT "1 ICON \"${icon_build}/vantrel.ico\"\n")
  set_source_files_properties(${icon_build}/vantrel.rc PROPERTIES OBJECT_DEPENDS ${icon_build}/vantrel.ico)
  target_sources(vantrel PRIVATE ${icon_build}/vantrel.rc)
  target_sources(vantrel_console PRIVATE ${icon_build}/vantrel.rc)
endif()

if(NOT VANTREL_LINUX_BUILD)
  message(STATUS "No VANTREL_LINUX_BUILD: no zip (it needs the demo disc authored by the Linux build)")
  return()
endif()

set(zip_folder vantrel-${PROJECT_VERSION}-win64)
set(zip_stage ${CMAKE_BINARY_DIR}/zip/${zip_folder})
set(zip_file ${CMAKE_BINARY_DIR}/${zip_folder}.zip)
set(demo_disc ${VANTREL_LINUX_BUILD}/discs/demo.cue ${VANTREL_LINUX_BUILD}/discs/demo.bin)
# The MinGW-w64 runtime linked into the programs (its start-up code and
# winpthreads), with its licences as Debian's package states them.
set(mingw_runtime_license /usr/share/doc/mingw-w64-common/copyright)
set(licenses ${VANTREL_WIN_LICENSES}/SDL3/LICENSE.txt ${VANTREL_WIN_LICENSES}/libchdr/LICENSE
             ${VANTREL_WIN_LICENSES}/zstd/LICENSE ${VANTREL_WIN_LICENSES}/zlib/LICENSE ${mingw_runtime_license})
add_custom_command(OUTPUT ${zip_file}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/zip ${zip_file}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${zip_stage}/demo ${zip_stage}/licenses
  COMMAND ${CMAKE_STRIP} -o ${zip_stage}/vantrel.exe $<TARGET_FILE:vantrel>
  COMMAND ${CMAKE_STRIP} -o ${zip_stage}/vantrel.com $<TARGET_FILE:vantrel_console>
  COMMAND ${CMAKE_COMMAND} -E copy ${demo_disc} ${zip_stage}/demo/
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/README.md ${zip_stage}/README.md
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/packaging/copyright ${zip_stage}/licenses/copyright.txt
  COMMAND ${CMAKE_COMMAND} -E copy ${VANTREL_WIN_LICENSES}/SDL3/LICENSE.txt ${zip_stage}/licenses/SDL3.txt
  COMMAND ${CMAKE_COMMAND} -E copy ${VANTREL_WIN_LICENSES}/libchdr/LICENSE ${zip_stage}/licenses/libchdr.txt
  COMMAND ${CMAKE_COMMAND} -E copy ${VANTREL_WIN_LICENSES}/zstd/LICENSE ${zip_stage}/licenses/zstd.txt
  COMMAND ${CMAKE_COMMAND} -E copy ${VANTREL_WIN_LICENSES}/zlib/LICENSE ${zip_stage}/licenses/zlib.txt
  COMMAND ${CMAKE_COMMAND} -E copy ${mingw_runtime_license} ${zip_stage}/licenses/mingw-w64-runtime.txt
  COMMAND sh ${CMAKE_SOURCE_DIR}/packaging/windows_zip.sh ${zip_stage} ${zip_file}
  DEPENDS vantrel vantrel_console ${demo_disc} ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/packaging/copyright
          ${licenses} ${CMAKE_SOURCE_DIR}/packaging/windows_zip.sh
  COMMENT "Writing ${zip_folder}.zip"
  VERBATIM)
add_custom_target(windows_zip ALL DEPENDS ${zip_file})
