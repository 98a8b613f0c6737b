// SPDX-License-Identifier: GPL-3.0-or-later
// null_sound_device.h -- an audio output that tests drive by hand: they pull its buffers and
// can make it refuse to open, hold its opening, or disappear.
#pragma once
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

#include "engine/platform/sound_device.h"

namespace quellrun {

// Open gives the wanted format unless told otherwise. Nothing plays by itself: each Pull is one
// buffer the output asks for, rendered on the pulling thread. Safe to use from several threads
// (an opening thread and the test's).
class TTestSoundDevice : public TSoundDevice {
 public:
  std::optional<TSoundFormat> Open(const TSoundFormat& wanted, TFill fill) override;
  void Start() override;
  void Close() override;
  bool Lost() override;

  // What the next openings do: fail (no output), or give `format` instead of the wanted one.
  void SetRefuse(bool refuse);
  void SetOffer(std::optional<TSoundFormat> format);
  // While held, Open waits (on the opening's thread) until Release, or gives up after ten
  // seconds, failing, and remembers that it gave up.
  void Hold();
  void Release();
  bool GaveUpWaiting() const;

  // One buffer of `frames` frames: the fill's output while open, started and not lost, and
  // silence otherwise. The first form answers whether the fill ran.
  bool Pull(float* out, int frames);
  std::vector<float> Pull(int frames);

  // The output goes away: Pull gives silence and Lost answers true until closed.
  void Disappear();

  bool IsOpen() const;
  bool Started() const;
  int Attempts() const;  // calls of Open so far
  int Opens() const;     // successful openings so far
  int Closes() const;  // closings of an open output so far
  std::optional<TSoundFormat> LastWanted() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable released_;
  bool refuse_ = false, held_ = false, gave_up_ = false;
  std::optional<TSoundFormat> offer_, last_wanted_;
  bool open_ = false, started_ = false, lost_ = false;
  int attempts_ = 0, opens_ = 0, closes_ = 0;
  TFill fill_;
};

}  // namespace quellrun
