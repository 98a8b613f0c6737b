# SPDX-License-Identifier: GPL-3.0-or-later
# artgen: draws the built-in artwork (the game window's stored layout with its pictures, and the
# lobby's colour icons) and renders contact sheets for review. See docs/artwork.md.
add_executable(artgen
  ${CMAKE_CURRENT_SOURCE_DIR}/artgen/artgen_main.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/artgen/artwork.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/artgen/contact_sheet.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/artgen/png_io.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/artgen/raster.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/artgen/tiny_font.cpp)
target_include_directories(artgen PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(artgen PRIVATE quellrun_tools_common quellrun_game quellrun_engine quellrun_platform_null PNG::PNG)
# The pixels must not depend on how the compiler fuses multiply-adds.
target_compile_options(artgen PRIVATE -ffp-contract=off)

# `cmake --build <dir> --target artwork` redraws everything into assets/ (then review and commit).
add_custom_target(artwork
  COMMAND artgen --out ${PROJECT_SOURCE_DIR}/assets
  COMMAND artgen --contact-sheet ${PROJECT_SOURCE_DIR}/docs/contact_sheet.png --assets ${PROJECT_SOURCE_DIR}/assets
  DEPENDS artgen
  COMMENT "Drawing the built-in artwork into assets/ and docs/contact_sheet.png"
  VERBATIM)
