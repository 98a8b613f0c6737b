// SPDX-License-Identifier: GPL-3.0-or-later
// cos_table.h -- the 256-entry cosine table behind headings and rotated drawing.
#pragma once
#include <array>
#include <cstdint>

namespace quellrun {

// Headings are 32-bit signed integers in 1/256 of a full turn; only the low 8 bits count.
// The table's entry i holds cos(2*pi*i/256). It is filled on first use, so code that runs
// while globals are being set up may read it too.
const std::array<double, 256>& CosTable();

// cos of heading h: CosTable()[h and 255]. Negative headings work (-3 reads entry 253).
double TableCos(std::int32_t h);

// sin of heading h: CosTable()[(h + 192) and 255]. With y growing downwards, heading 64
// points down the screen, so TableSin(64) is 1.
double TableSin(std::int32_t h);

}  // namespace quellrun
