# SPDX-License-Identifier: GPL-3.0-or-later
# dib2png: a stored picture (bare payload, Picture.Data value or .bmp file) to a PNG of its pixels.
add_executable(dib2png ${CMAKE_CURRENT_SOURCE_DIR}/dib2png.cpp)
target_include_directories(dib2png PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(dib2png PRIVATE quellrun_engine PNG::PNG)
