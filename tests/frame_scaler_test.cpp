// SPDX-License-Identifier: GPL-3.0-or-later
// frame_scaler_test.cpp -- the raster path's scaled frame: whole factors replicate pixels,
// other factors blend only across edges, channels widen as a GPU reads them.
#include <gtest/gtest.h>

#include <vector>

#include "engine/picture/draw_surface.h"
#include "engine/display/frame_scaler.h"

using namespace quellrun;

namespace {

// Builds a system-memory surface in the given format, sized from the first row and the row count,
// and writes each raw pixel value.
struct Frame {
  TDirectDraw device;
  TDirectDrawSurface surface{&device};
  Frame(TPixelFormat format, std::vector<std::vector<uint32_t>> rows) : device(format) {
    surface.SetSystemMemory(true);
    surface.CreateSized(static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()));
    for (std::size_t y = 0; y < rows.size(); ++y)
      for (std::size_t x = 0; x < rows[y].size(); ++x)
        surface.WritePixel(static_cast<int32_t>(x), static_cast<int32_t>(y), rows[y][x]);
  }
};

// Prefills the output with a marker value, so any pixel the scaler fails to write makes the
// comparison fail.
std::vector<uint32_t> Scale(const TDirectDrawSurface& frame, int w, int h) {
  std::vector<uint32_t> out(static_cast<std::size_t>(w * h), 0xDEADBEEF);
  TFrameScaler scaler;
  EXPECT_TRUE(scaler.Scale(frame, out.data(), w, w, h));
  return out;
}

// Two by two up to four by four is a whole factor of 2, so each source pixel becomes a 2x2 block.
// Blue widens as 16*255/31, about 131.6, which rounds to 132.
TEST(FrameScaler, WholeFactorReplicatesAndWidensByRounding) {
  // 5-6-5: red 31, green 63, blue 16 (16/31 widens to 132, not 128 as a shift would give).
  Frame f(PixelFormat565, {{0xF800, 0x07E0}, {0x0010, 0x0000}});
  const uint32_t r = 0xFFFF0000, g = 0xFF00FF00, b = 0xFF000084, k = 0xFF000000;
  EXPECT_EQ(Scale(f.surface, 4, 4), (std::vector<uint32_t>{r, r, g, g,  //
                                                             r, r, g, g,  //
                                                             b, b, k, k,  //
                                                             b, b, k, k}));
}

// Going from two pixels to three, only the middle output pixel straddles the edge and gets 0x80 in
// each channel; the outer pixels stay pure black and white.
TEST(FrameScaler, OtherFactorsBlendOnlyTheOutputPixelAcrossAnEdge) {
  // Black | white, two pixels over three: black, the half-way grey, white; both ways.
  Frame f(PixelFormat565, {{0x0000, 0xFFFF}, {0x0000, 0xFFFF}});
  const uint32_t k = 0xFF000000, m = 0xFF808080, w = 0xFFFFFFFF;
  EXPECT_EQ(Scale(f.surface, 3, 2), (std::vector<uint32_t>{k, m, w, k, m, w}));
  Frame v(PixelFormat565, {{0x0000}, {0xFFFF}});
  EXPECT_EQ(Scale(v.surface, 1, 3), (std::vector<uint32_t>{k, m, w}));
}

// Full 5-bit red and 6-bit green widen to 255. 8-8-8 values pass through unchanged with alpha set
// to 0xFF.
TEST(FrameScaler, ReadsFiveFiveFiveAndThirtyTwoBitFrames) {
  Frame f555(PixelFormat555, {{0x7C00, 0x03E0, 0x0010}});
  EXPECT_EQ(Scale(f555.surface, 3, 1), (std::vector<uint32_t>{0xFFFF0000, 0xFF00FF00, 0xFF000084}));
  Frame f888(PixelFormat888, {{0x123456, 0xABCDEF}});
  EXPECT_EQ(Scale(f888.surface, 2, 1), (std::vector<uint32_t>{0xFF123456, 0xFFABCDEF}));
}

// An empty surface, a 3-3-2 format and lost surfaces each make Scale return false. The output
// buffer keeps its sevens.
TEST(FrameScaler, RefusesWhatItCannotRead) {
  TFrameScaler scaler;
  std::vector<uint32_t> out(4, 7);
  TDirectDraw device(PixelFormat565);
  TDirectDrawSurface empty(&device);
  EXPECT_FALSE(scaler.Scale(empty, out.data(), 2, 2, 2));
  Frame f332(PixelFormat332, {{1, 2}});
  EXPECT_FALSE(scaler.Scale(f332.surface, out.data(), 2, 2, 1));
  Frame lost(PixelFormat565, {{1, 2}});
  lost.device.LoseSurfaces();
  EXPECT_FALSE(scaler.Scale(lost.surface, out.data(), 2, 2, 1));
  EXPECT_EQ(out, (std::vector<uint32_t>(4, 7)));
}

}  // namespace
