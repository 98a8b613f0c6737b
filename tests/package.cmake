# SPDX-License-Identifier: GPL-3.0-or-later
# The release's documents agree with the program: its version is the newest release of the
# AppStream description and of the changelog, and the manual page lists its options.
add_test(NAME package_metadata
         COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:quellrun> -DVERSION=${PROJECT_VERSION}
                 -DSOURCE=${PROJECT_SOURCE_DIR} -P ${PROJECT_SOURCE_DIR}/cmake/check_release.cmake)
set_tests_properties(package_metadata PROPERTIES TIMEOUT 60 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")

# The Debian package made from this build passes lintian and appstreamcli without an error
# or a warning. Not in the sanitizer build, whose program links the sanitizers' libraries
# and is no package's.
if(NOT QUELLRUN_SANITIZE)
  add_test(NAME package_lint
           COMMAND ${CMAKE_COMMAND} -DBUILD=${PROJECT_BINARY_DIR} -DWORK=${CMAKE_CURRENT_BINARY_DIR}/package_lint
                   -P ${PROJECT_SOURCE_DIR}/cmake/check_package.cmake)
  # cpack installs this build as `cmake --install` does for install_layout, and both write
  # the build's install_manifest.txt.
  set_tests_properties(package_lint PROPERTIES TIMEOUT 600 RESOURCE_LOCK install_tree)
endif()
