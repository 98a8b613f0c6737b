// SPDX-License-Identifier: GPL-3.0-or-later
// pixel_access_test.cpp -- raw pixels by bit count: byte order, packing of 1- and 4-bit pixels,
// unaligned addresses, and writes that stay inside their pixel.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "engine/picture/pixel_access.h"

using namespace quellrun;

// Each bit count writes pixel 1 of a row that starts one byte past an aligned address, and
// the row's bytes must be exactly these: pixel 0 and 2 keep the 0xEE filling.
TEST(RawPixel, BytesOfPixelOneByBitCount) {
  struct TCase {
    int32_t bitCount;
    uint32_t value;
    std::array<uint8_t, 6> bytes;  // the row's first bytes after the write
    uint32_t readBack;
  } cases[] = {
      {1, 0xFFFFFFFF, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}, 1},  // bit 6 of byte 0 was already set
      {1, 0, {0xAE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}, 0},           // 0b1110'1110 -> 0b1010'1110
      {4, 0x35, {0xE5, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}, 5},        // low nibble, only 4 bits kept
      {8, 0x1234, {0xEE, 0x34, 0xEE, 0xEE, 0xEE, 0xEE}, 0x34},
      {16, 0x123456, {0xEE, 0xEE, 0x56, 0x34, 0xEE, 0xEE}, 0x3456},
      {24, 0x12345678, {0xEE, 0xEE, 0xEE, 0x78, 0x56, 0x34}, 0x345678},
      {32, 0x12345678, {0xEE, 0xEE, 0xEE, 0xEE, 0x78, 0x56}, 0x12345678},
  };
  for (const TCase& c : cases) {
    alignas(8) std::array<uint8_t, 17> memory;
    memory.fill(0xEE);
    uint8_t* row = memory.data() + 1;  // odd address: no alignment to rely on
    SetRawPixel(row, 1, c.bitCount, c.value);
    for (std::size_t i = 0; i < c.bytes.size(); ++i) EXPECT_EQ(row[i], c.bytes[i]) << c.bitCount << " byte " << i;
    EXPECT_EQ(memory[0], 0xEE) << c.bitCount;
    EXPECT_EQ(GetRawPixel(row, 1, c.bitCount), c.readBack) << c.bitCount;
  }
  uint8_t row[4] = {1, 2, 3, 4};
  SetRawPixel(row, 0, 2, 7);  // a bit count that does not exist writes nothing and reads 0
  EXPECT_EQ(GetRawPixel(row, 0, 2), 0u);
  EXPECT_EQ(row[0], 1);
}
