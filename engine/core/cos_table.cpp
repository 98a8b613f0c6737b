// SPDX-License-Identifier: GPL-3.0-or-later
// cos_table.cpp -- fills the cosine table and reads headings from it.
#include "engine/core/cos_table.h"

#include <cmath>
#include <numbers>

namespace quellrun {

const std::array<double, 256>& CosTable() {
  static const std::array<double, 256> table = [] {
    std::array<double, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = std::cos(2.0 * std::numbers::pi * i / 256.0);
    return t;
  }();
  return table;
}

// The additions are done on unsigned values, so a heading near the 32-bit limits wraps
// instead of overflowing; the low 8 bits are the same either way.
double TableCos(std::int32_t h) { return CosTable()[static_cast<std::uint32_t>(h) & 255u]; }

double TableSin(std::int32_t h) {
  return CosTable()[(static_cast<std::uint32_t>(h) + 192u) & 255u];
}

}  // namespace quellrun
