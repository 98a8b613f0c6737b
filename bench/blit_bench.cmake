# SPDX-License-Identifier: GPL-3.0-or-later
# blit_bench compares our blits with SDL2's software blitter and SDL2_gfx's rotozoom
# (benchmark-only dependencies: libsdl2-dev, libsdl2-gfx-dev).
find_package(SDL2 REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(SDL2_GFX REQUIRED IMPORTED_TARGET SDL2_gfx)
target_link_libraries(blit_bench PRIVATE SDL2::SDL2 PkgConfig::SDL2_GFX)
