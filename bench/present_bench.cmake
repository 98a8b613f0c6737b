# SPDX-License-Identifier: GPL-3.0-or-later
# present_bench compares our presentation with SDL2's renderer (benchmark-only dependency:
# libsdl2-dev) and starts its own Xvfb when no display is given.
find_package(SDL2 REQUIRED)
target_link_libraries(present_bench PRIVATE SDL2::SDL2)
