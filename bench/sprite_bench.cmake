# SPDX-License-Identifier: GPL-3.0-or-later
# sprite_bench reads a shipped map (maps/arena.map, 33 x 33 tiles) for its walls.
target_compile_definitions(sprite_bench PRIVATE QUELLRUN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
