# The Debian package, `make package`: build/vantrel_VERSION_amd64.deb.
#
# The player goes to /usr/bin. The libraries it was linked with from the
# dependency prefix (SDL 3 and libchdr, which Debian 12 does not package) go
# with it into a private folder found through its run path, so the package
# needs nothing of the build machine; everything else it links comes from
# Debian packages, which dpkg-shlibdeps turns into Depends. With it: the menu
# entry and icon, a MIME type for bare CD-i BIN tracks, the manual page, the
# documentation and the demo disc in /usr/share/vantrel.
set(VANTREL_PACKAGE_MAINTAINER "Vantrel player authors <vantrel@example.org>"
    CACHE STRING "Maintainer field of the Debian package")

set(packaging_source ${CMAKE_CURRENT_LIST_DIR})
set(packaging_build ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${packaging_build})

# The private library folder: Debian's place for a package's own libraries,
# /usr/lib/<multiarch triplet>/vantrel, outside the loader's search path.
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(VANTREL_PRIVATE_LIB_DIR lib/${CMAKE_LIBRARY_ARCHITECTURE}/vantrel)
else()
  set(VANTREL_PRIVATE_LIB_DIR lib/vantrel)
endif()
set_target_properties(vantrel PROPERTIES INSTALL_RPATH "$ORIGIN/../${VANTREL_PRIVATE_LIB_DIR}")
install(TARGETS vantrel
  RUNTIME_DEPENDENCIES
    DIRECTORIES ${VANTREL_DEPS_PREFIX}/lib
    POST_INCLUDE_REGEXES "^${VANTREL_DEPS_PREFIX}/"
    POST_EXCLUDE_REGEXES ".*"
  RUNTIME DESTINATION bin
  LIBRARY DESTINATION ${VANTREL_PRIVATE_LIB_DIR} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
# A stripped install strips the player only; the libraries are stripped here,
# as Debian strips shared libraries.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    file(GLOB libraries \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${VANTREL_PRIVATE_LIB_DIR}/*.so.*\")
    foreach(library \${libraries})
      if(NOT IS_SYMLINK \${library})
        execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded --remove-section=.comment
                                --remove-section=.note \${library} COMMAND_ERROR_IS_FATAL ANY)
      endif()
    endforeach()
  endif()")

install(FILES ${CMAKE_BINARY_DIR}/discs/demo.cue ${CMAKE_BINARY_DIR}/discs/demo.bin DESTINATION share/vantrel)
install(FILES ${packaging_source}/vantrel.desktop DESTINATION share/applications)
install(FILES ${packaging_source}/vantrel-mime.xml DESTINATION share/mime/packages RENAME vantrel.xml)
install(FILES ${packaging_source}/vantrel.svg DESTINATION share/icons/hicolor/scalable/apps)

# Icons at the sizes desktops look for, rendered from the SVG.
set(packaging_outputs)
find_program(RSVG_CONVERT rsvg-convert)
if(RSVG_CONVERT)
  foreach(size 16 22 24 32 48 64 128 256)
    set(icon ${packaging_build}/icons/${size}x${size}/vantrel.png)
    add_custom_command(OUTPUT ${icon}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${packaging_build}/icons/${size}x${size}
      COMMAND ${RSVG_CONVERT} --width ${size} --height ${size} --output ${icon} ${packaging_source}/vantrel.svg
      DEPENDS ${packaging_source}/vantrel.svg
      VERBATIM)
    list(APPEND packaging_outputs ${icon})
    install(FILES ${icon} DESTINATION share/icons/hicolor/${size}x${size}/apps)
  endforeach()
else()
  install(CODE "message(FATAL_ERROR \"the package's icons need rsvg-convert (Debian: librsvg2-bin)\")")
endif()

# The manual page and the changelog carry the release number; Debian wants
# both compressed, without a time stamp in the gzip header.
configure_file(${packaging_source}/vantrel.6 ${packaging_build}/vantrel.6 @ONLY)
configure_file(${packaging_source}/changelog.in ${packaging_build}/changelog @ONLY)
foreach(file vantrel.6 changelog)
  add_custom_command(OUTPUT ${packaging_build}/${file}.gz
    COMMAND gzip -9 --no-name --force --keep ${packaging_build}/${file}
    DEPENDS ${packaging_build}/${file}
    VERBATIM)
  list(APPEND packaging_outputs ${packaging_build}/${file}.gz)
endforeach()
add_custom_target(package_files ALL DEPENDS ${packaging_outputs})
install(FILES ${packaging_build}/vantrel.6.gz DESTINATION share/man/man6)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${packaging_source}/copyright ${packaging_build}/changelog.gz
        DESTINATION share/doc/vantrel)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantrel)
set(CPACK_PACKAGE_VENDOR "The Vantrel player authors")
set(CPACK_PACKAGE_CONTACT "${VANTREL_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Debian's section for emulators: "games" is for packages whose programs live
# in /usr/games.
set(CPACK_DEBIAN_PACKAGE_SECTION otherosfs)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# SDL opens its video, sound and input back ends at run time, so no linked
# library names them. A headless run needs none of them; the window does.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "libasound2, libdbus-1-3, libdecor-0-0, libegl1, libgl1, libpulse0, libudev1, libwayland-client0, libwayland-cursor0, libwayland-egl1, libx11-6, libxcursor1, libxext6, libxfixes3, libxi6, libxkbcommon0, libxrandr2, libxss1")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "desktop player for the CD-i game Vantrel
The player runs the CD-i game Vantrel from your own disc image (a CHD file,
a CUE sheet with its BIN track, or a bare BIN track): the game's own 68000
program modules run on an emulated CD-i player whose operating system,
CD-RTOS, the player provides itself. It contains no game data and no ROM.
.
A headless mode runs a fixed span of emulated time without a window and can
save fields as PNG files, the sound as a WAV file and a trace of every system
call. A demo disc made by the player's authors is included.")
include(CPack)
