// SPDX-License-Identifier: GPL-3.0-or-later
// present_geometry_test.cpp -- the frame on screens of other sizes: the aspect-kept
// rectangle and the sampling taps.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/display/present_geometry.h"

using namespace quellrun;

namespace {

struct ScreenCase {
  int w, h;
  TRect fit;
  bool whole;
};

// The game's 1280 x 1024 frame on the screens players have.
const ScreenCase kScreens[] = {
    {1920, 1080, TRect{285, 0, 1635, 1080}, false},  // 16:9: bars left and right
    {1280, 1024, TRect{0, 0, 1280, 1024}, true},     // the mode itself
    {1024, 768, TRect{32, 0, 992, 768}, false},      // smaller: scaled down
    {3840, 2160, TRect{570, 0, 3270, 2160}, false},  // 4K
    {2560, 2048, TRect{0, 0, 2560, 2048}, true},     // exactly twice
    {1280, 1200, TRect{0, 88, 1280, 1112}, true},    // taller: bars above and below
};

TEST(AspectFitRect, KeepsTheFrameAspectCentredWithBars) {
  for (const ScreenCase& s : kScreens) {
    const TRect fit = AspectFitRect(s.w, s.h, 1280, 1024);
    EXPECT_EQ(fit, s.fit) << s.w << "x" << s.h;
    EXPECT_EQ(WholeScale(fit, 1280, 1024), s.whole) << s.w << "x" << s.h;
  }
  EXPECT_TRUE(AspectFitRect(0, 1080, 1280, 1024).IsEmpty());
  EXPECT_TRUE(AspectFitRect(1920, 1080, 0, 1024).IsEmpty());
}

TEST(SampleTaps, WholeFactorsAreNearest) {
  const std::vector<TSampleTap> taps = SampleTaps(6, 3);
  EXPECT_EQ(taps, (std::vector<TSampleTap>{{0, 0}, {0, 0}, {1, 0}, {1, 0}, {2, 0}, {2, 0}}));
}

TEST(SampleTaps, SharpBilinearMixesOnlyPixelsAStraddledEdgeSplits) {
  for (auto [out, frame] : {std::pair{1080, 1024}, {1350, 1280}, {2160, 1024}, {2700, 1280}, {3, 2}}) {
    const std::vector<TSampleTap> taps = SampleTaps(out, frame);
    ASSERT_EQ(taps.size(), static_cast<std::size_t>(out));
    const double scale = static_cast<double>(out) / frame;
    for (int o = 0; o < out; ++o) {
      // Output pixel o covers frame positions o / scale to (o + 1) / scale.
      const double left = o / scale, right = (o + 1) / scale;
      const int edge = static_cast<int>(std::floor(right));
      TSampleTap expected{static_cast<int>(std::floor((o + 0.5) / scale)), 0};
      if (edge > left && edge < right && edge < frame) {
        // Straddling the edge before frame pixel `edge`: that pixel's share of the area.
        expected = TSampleTap{edge - 1, static_cast<int>(std::lround(256 * ((o + 1) - edge * scale)))};
      }
      // Compared as positions: (i, 256) and (i + 1, 0) are the same sample.
      EXPECT_NEAR(taps[o].Index * 256 + taps[o].Weight, expected.Index * 256 + expected.Weight, 1)
          << out << "/" << frame << " at " << o;
    }
  }
  // Two pixels over three: the middle one straddles the edge and is the half-way blend.
  EXPECT_EQ(SampleTaps(3, 2), (std::vector<TSampleTap>{{0, 0}, {0, 128}, {1, 0}}));
}

TEST(SampleTaps, ScalingDownIsPlainBilinear) {
  // 4 to 3: centres at 0.67, 2, 3.33 frame pixels.
  EXPECT_EQ(SampleTaps(3, 4), (std::vector<TSampleTap>{{0, 43}, {1, 128}, {2, 213}}));
}

}  // namespace
