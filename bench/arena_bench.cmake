# SPDX-License-Identifier: GPL-3.0-or-later
# arena_bench plays computer opponents on the shipped maps (maps/*.map in the source tree).
target_compile_definitions(arena_bench PRIVATE QUELLRUN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
