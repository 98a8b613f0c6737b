// SPDX-License-Identifier: GPL-3.0-or-later
// frame_pacer.h -- the beat of a 60 Hz display kept by a clock: how long to sleep before
// the next frame may be shown.
#pragma once
#include <chrono>
#include <cstdint>

namespace quellrun {

// Counts beats of a fixed period on a steady clock. Each call of NextWait takes the next
// beat and answers how long to wait for it from `now`. A caller that runs a little late
// (a slow frame) is not made to wait until the late frames are made up, so the beats keep
// their average rate; one that fell far behind (more than ten beats: the machine was
// busy, the program was stopped) starts counting afresh from `now` instead of rushing
// through the missed beats.
// The refresh rate of every display mode here: the game draws a frame, and steps a tick, on
// each beat.
inline constexpr int kRefreshHz = 60;

class TFramePacer {
 public:
  using TDuration = std::chrono::nanoseconds;

  // One beat of kRefreshHz: 16 666 667 ns at 60 Hz.
  static constexpr TDuration kSixtyHertz{(1'000'000'000 + kRefreshHz / 2) / kRefreshHz};

  explicit TFramePacer(TDuration period = kSixtyHertz, std::int32_t maxLateBeats = 10)
      : period_(period), max_late_(period * maxLateBeats) {}

  // `now` is a reading of a steady clock (any fixed origin). The first call answers 0.
  TDuration NextWait(TDuration now);

  // Forgets the beat: the next call starts counting afresh.
  void Reset() { started_ = false; }

 private:
  TDuration period_;
  TDuration max_late_;
  TDuration next_{0};
  bool started_ = false;
};

}  // namespace quellrun
