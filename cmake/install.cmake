# SPDX-License-Identifier: GPL-3.0-or-later
# install.cmake -- what `cmake --install` puts under the prefix, and the Debian package CPack
# makes of it: the program, the shipped maps, the desktop entry, the icons, the AppStream
# description, the manual page, the copyright file and the changelog, in the standard places.
include(GNUInstallDirs)

# A game lives in <prefix>/games, as Debian keeps games. The program reads its installed maps
# from ../share/quellrun/maps beside its own folder (app/program/program_start.h), which is
# <prefix>/share/quellrun/maps, so both paths stay as they are.
install(TARGETS quellrun RUNTIME DESTINATION games)
# As Debian's own packaging does: the compiler's ident left by the C runtime's start files
# comes out of the installed program.
if(CMAKE_OBJCOPY)
  install(CODE "execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/games/quellrun\")")
endif()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/maps/ DESTINATION share/quellrun/maps
        FILES_MATCHING PATTERN "*.map")
install(FILES ${PROJECT_SOURCE_DIR}/packaging/org.example.quellrun.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/org.example.quellrun.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/assets/icons/app/${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME quellrun.png)
endforeach()

# The manual page (section 6, games) carries the project's version; it and the changelog
# are installed compressed with gzip -9n, as Debian wants them (no name or time stamp in
# the header). They are made with the program, so that building the program alone, as
# scripts/package.sh does, is enough to install.
set(QUELLRUN_PACKAGING_DIR ${PROJECT_BINARY_DIR}/packaging)
configure_file(${PROJECT_SOURCE_DIR}/packaging/quellrun.6.in ${QUELLRUN_PACKAGING_DIR}/quellrun.6 @ONLY)
find_program(QUELLRUN_GZIP gzip REQUIRED)
add_custom_command(
  OUTPUT ${QUELLRUN_PACKAGING_DIR}/quellrun.6.gz ${QUELLRUN_PACKAGING_DIR}/changelog.gz
  COMMAND ${QUELLRUN_GZIP} -9nkf ${QUELLRUN_PACKAGING_DIR}/quellrun.6
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/changelog ${QUELLRUN_PACKAGING_DIR}/changelog
  COMMAND ${QUELLRUN_GZIP} -9nf ${QUELLRUN_PACKAGING_DIR}/changelog
  DEPENDS ${QUELLRUN_PACKAGING_DIR}/quellrun.6 ${PROJECT_SOURCE_DIR}/packaging/changelog
  COMMENT "Compressing the manual page and the changelog"
  VERBATIM)
add_custom_target(quellrun_documents ALL
                  DEPENDS ${QUELLRUN_PACKAGING_DIR}/quellrun.6.gz ${QUELLRUN_PACKAGING_DIR}/changelog.gz)
add_dependencies(quellrun quellrun_documents)
install(FILES ${QUELLRUN_PACKAGING_DIR}/quellrun.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${QUELLRUN_PACKAGING_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quellrun)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quellrun)
set(CPACK_PACKAGE_VENDOR "Quellrun")
set(CPACK_PACKAGE_CONTACT "Quellrun developers <quellrun@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "LAN arcade game: steer a vehicle that lays a deadly trail")
# Lines of at most 80 characters, with the leading space the control file gives them.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Each player steers a vehicle that drives forward by itself and lays a dotted\ntrail in the player's colour; touch a wall or any trail and you explode. One\nplayer hosts a game on the local network, the others find it in their lobby\nand join.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The program goes into the package stripped (`cmake --install --strip` does the same).
set(CPACK_STRIP_FILES ON)
# The shared libraries the program links (Qt, libpng, libGL, ...) become the package's
# dependencies.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
