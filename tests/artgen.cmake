# SPDX-License-Identifier: GPL-3.0-or-later
# Rerunning the artwork generator reproduces the committed files in assets/ byte for byte.
add_test(NAME artgen_reproduces_assets
         COMMAND ${CMAKE_COMMAND} -DARTGEN=$<TARGET_FILE:artgen> -DASSETS=${PROJECT_SOURCE_DIR}/assets
                 -DWORK=${CMAKE_CURRENT_BINARY_DIR}/artgen_reproduce
                 -P ${PROJECT_SOURCE_DIR}/tools/artgen/check_reproducible.cmake)
set_tests_properties(artgen_reproduces_assets PROPERTIES TIMEOUT 300)

# The colour icon checks decode the embedded PNG files.
target_link_libraries(artwork_test PRIVATE PNG::PNG)
