# SPDX-License-Identifier: GPL-3.0-or-later
# `cmake --install` lays the program out as a desktop and Debian expect: the game in games/,
# where it finds the maps, the desktop entry (checked by desktop-file-validate) with its
# icons, the AppStream description, the manual page, the copyright file and the changelog.
add_test(NAME install_layout
         COMMAND ${CMAKE_COMMAND} -DBUILD=${PROJECT_BINARY_DIR} -DPREFIX=${CMAKE_CURRENT_BINARY_DIR}/install_layout
                 -DSOURCE=${PROJECT_SOURCE_DIR} -P ${PROJECT_SOURCE_DIR}/cmake/check_install_layout.cmake)
set_tests_properties(install_layout PROPERTIES TIMEOUT 120 RESOURCE_LOCK install_tree)
