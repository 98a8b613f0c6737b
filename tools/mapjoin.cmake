# SPDX-License-Identifier: GPL-3.0-or-later
# mapjoin: drawn layouts (tools/mapjoin/layouts/*.txt) to map files with joining walls.
# Regenerate the shipped maps: build/tools/mapjoin --all tools/mapjoin/layouts maps
add_executable(mapjoin ${CMAKE_CURRENT_SOURCE_DIR}/mapjoin/mapjoin.cpp)
target_link_libraries(mapjoin PRIVATE quellrun_tools_common)
