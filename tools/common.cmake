# SPDX-License-Identifier: GPL-3.0-or-later
# common: code that only the tools need: how walls join (the map tool and the artwork), and
# the layout writer (the artwork generator writes the game window's stored layout).
add_library(quellrun_tools_common STATIC ${CMAKE_CURRENT_SOURCE_DIR}/common/wall_joins.cpp
                                         ${CMAKE_CURRENT_SOURCE_DIR}/common/layout_writer.cpp)
target_include_directories(quellrun_tools_common PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(quellrun_tools_common PUBLIC quellrun_game)
