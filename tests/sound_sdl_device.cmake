# SPDX-License-Identifier: GPL-3.0-or-later
# sound_sdl_device_test plays through SDL2's own audio drivers, so it links the SDL platform.
find_package(SDL2 REQUIRED)
target_link_libraries(sound_sdl_device_test PRIVATE quellrun_platform_sdl SDL2::SDL2)
