# `cmake --install` lays the program out as a desktop expects: the program, the maps, the
# desktop entry (checked by desktop-file-validate) and the icons.
add_test(NAME install_layout
         COMMAND ${CMAKE_COMMAND} -DBUILD=${PROJECT_BINARY_DIR} -DPREFIX=${CMAKE_CURRENT_BINARY_DIR}/install_layout
                 -DSOURCE=${PROJECT_SOURCE_DIR} -P ${PROJECT_SOURCE_DIR}/cmake/check_install_layout.cmake)
set_tests_properties(install_layout PROPERTIES TIMEOUT 120)
