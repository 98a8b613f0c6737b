// SPDX-License-Identifier: GPL-3.0-or-later
// cos_table_test.cpp -- the cosine table and the heading helpers.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "engine/core/cos_table.h"

using namespace quellrun;

// Entries at known angles, written out: a table filled for another number of steps, shifted
// by an entry, or in degrees reads otherwise.
TEST(CosTable, EntriesAtKnownAngles) {
  struct Case {
    int entry;
    double cos;
  };
  const Case cases[] = {{0, 1},   {16, 0.9238795325}, {32, 0.7071067812}, {64, 0},
                        {85, -0.4928981922}, {128, -1}, {192, 0}, {255, 0.9996988187}};
  for (const Case& c : cases) EXPECT_NEAR(CosTable()[c.entry], c.cos, 1e-9) << c.entry;
  EXPECT_EQ(CosTable()[0], 1.0);
}

TEST(CosTable, HeadingsPointRightDownLeftUp) {
  struct Case {
    std::int32_t heading;
    double cos, sin;
  };
  // Heading 64 points down the screen (y grows downwards).
  const Case cases[] = {{0, 1, 0}, {64, 0, 1}, {128, -1, 0}, {192, 0, -1}, {256, 1, 0}};
  for (const Case& c : cases) {
    EXPECT_NEAR(TableCos(c.heading), c.cos, 1e-12) << c.heading;
    EXPECT_NEAR(TableSin(c.heading), c.sin, 1e-12) << c.heading;
  }
}

TEST(CosTable, OnlyTheLowEightBitsCount) {
  struct Case {
    std::int32_t heading;  // low 8 bits in the comment
    double cos, sin;
  };
  const Case cases[] = {
      {-3, 0.9972904567, -0.0735645636},                                  // 253
      {-192, 0, 1},                                                       // 64
      {std::numeric_limits<std::int32_t>::min(), 1, 0},                   // 0
      {std::numeric_limits<std::int32_t>::max(), 0.9996988187, -0.0245412285},  // 255
      {1000003, -0.0735645636, 0.9972904567},                             // 67
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(TableCos(c.heading), c.cos, 1e-9) << c.heading;
    EXPECT_NEAR(TableSin(c.heading), c.sin, 1e-9) << c.heading;
  }
}
