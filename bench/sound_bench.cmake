# SPDX-License-Identifier: GPL-3.0-or-later
# sound_bench mixes with the sound library and measures an event's delay through SDL2's disk
# audio driver, so it links both.
target_link_libraries(sound_bench PRIVATE quellrun_sound quellrun_platform_sdl)
