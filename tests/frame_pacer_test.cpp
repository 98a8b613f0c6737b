// SPDX-License-Identifier: GPL-3.0-or-later
// frame_pacer_test.cpp -- the 60 Hz beat: waits that keep the rate, late frames made up,
// long stalls forgotten.
#include <gtest/gtest.h>

#include "engine/display/frame_pacer.h"

using namespace quellrun;
using namespace std::chrono_literals;

namespace {

// Runs `frames` frames that each take `work` and then wait as told; answers the time taken.
std::chrono::nanoseconds Frames(TFramePacer& pacer, std::chrono::nanoseconds& now, int frames,
                             std::chrono::nanoseconds work) {
  const std::chrono::nanoseconds start = now;
  for (int i = 0; i < frames; ++i) {
    now += pacer.NextWait(now);
    now += work;
  }
  return now - start;
}

TEST(FramePacer, HoldsSixtyHertzWhateverTheFrameCosts) {
  for (auto work : {0ns, std::chrono::nanoseconds(3ms), std::chrono::nanoseconds(15ms)}) {
    TFramePacer pacer;
    std::chrono::nanoseconds now = 5s;
    Frames(pacer, now, 1, work);
    // 60 more frames take one second (the first is shown at once).
    const auto took = Frames(pacer, now, 60, work);
    EXPECT_NEAR(std::chrono::duration<double>(took).count(), 1.0, 0.001) << work.count();
  }
}

TEST(FramePacer, MakesUpALateFrameButForgetsAStall) {
  TFramePacer pacer;
  std::chrono::nanoseconds now = 0ns;
  Frames(pacer, now, 10, 1ms);
  // One frame 40 ms late: the next frames do not wait until the beat is caught again.
  now += 40ms;
  EXPECT_EQ(pacer.NextWait(now), 0ns);
  EXPECT_EQ(pacer.NextWait(now), 0ns);
  EXPECT_GT(pacer.NextWait(now), 0ns);
  // Stopped for a second: counting starts afresh instead of rushing through 60 beats.
  now += 1s;
  EXPECT_EQ(pacer.NextWait(now), 0ns);
  const double wait = std::chrono::duration<double, std::milli>(pacer.NextWait(now)).count();
  EXPECT_NEAR(wait, 16.67, 0.01);
}

}  // namespace
