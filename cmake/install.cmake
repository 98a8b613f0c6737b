# install.cmake -- what `cmake --install` puts under the prefix, and the Debian package CPack
# makes of it: the program, the shipped maps, the desktop entry, the icons and the AppStream
# description, in the standard places.
include(GNUInstallDirs)

install(TARGETS quellrun RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/maps/ DESTINATION ${CMAKE_INSTALL_DATADIR}/quellrun/maps
        FILES_MATCHING PATTERN "*.map")
install(FILES ${PROJECT_SOURCE_DIR}/packaging/quellrun.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/quellrun.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/assets/icons/app/${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME quellrun.png)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quellrun)
set(CPACK_PACKAGE_VENDOR "Quellrun")
set(CPACK_PACKAGE_CONTACT "Quellrun developers <quellrun@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "LAN arcade game: steer a vehicle that lays a deadly trail")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Each player steers a vehicle that drives forward by itself and lays a dotted trail\nin the player's colour; touch a wall or any trail and you explode. One player hosts\na game on the local network, the others find it in their lobby and join.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The shared libraries the program links (Qt, libpng, libGL, ...) become the package's
# dependencies.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
