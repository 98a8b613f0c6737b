// cos_table_test.cpp -- the cosine table and the heading helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

#include "engine/cos_table.h"

using namespace quellrun;

TEST(CosTable, EntriesAreCosinesOfTheFullTurn) {
  for (int i = 0; i < 256; ++i)
    EXPECT_DOUBLE_EQ(CosTable()[i], std::cos(2.0 * std::numbers::pi * i / 256.0)) << i;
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
  EXPECT_EQ(TableCos(-3), CosTable()[253]);
  EXPECT_EQ(TableSin(-3), CosTable()[189]);
  EXPECT_EQ(TableCos(-192), TableCos(64));
  EXPECT_EQ(TableSin(-192), TableSin(64));
  for (std::int32_t h : {std::numeric_limits<std::int32_t>::min(),
                         std::numeric_limits<std::int32_t>::max(), 1000003}) {
    EXPECT_EQ(TableCos(h), CosTable()[static_cast<std::uint32_t>(h) & 255]) << h;
    EXPECT_NEAR(TableSin(h), std::sin(2.0 * std::numbers::pi * (static_cast<std::uint32_t>(h) & 255) / 256),
                1e-12)
        << h;
  }
}
