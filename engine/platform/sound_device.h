// SPDX-License-Identifier: GPL-3.0-or-later
// sound_device.h -- what the sound needs of the platform: an audio output that calls back for
// frames to play. The platform layer implements it (SDL2 for the program, a hand-pulled fake
// for tests).
#pragma once
#include <functional>
#include <optional>

namespace quellrun {

// The output's format. Frames are always interleaved 32-bit float stereo (left, right),
// nominally in -1..1; only the rate and the size of one callback's buffer vary.
struct TSoundFormat {
  int SampleRate = 48000;
  int BufferFrames = 512;
};

// An audio output. One owner drives it from one thread at a time: Open, Start and Close are
// never called concurrently with each other; Lost may be called from the owner's thread while
// the output plays. The fill callback runs on the output's own thread. Nothing here throws.
class TSoundDevice {
 public:
  // Writes `frames` frames (2 * frames floats) to `out`. Runs on the output's thread, once per
  // buffer, so it must not block, allocate or throw.
  using TFill = std::function<void(float* out, int frames)>;

  virtual ~TSoundDevice() = default;

  // Opens the output, wanting `wanted`; answers the format actually obtained (the rate and the
  // buffer size may differ from the wanted ones, and the caller must render at the obtained
  // rate), or nullopt when there is no usable output. Never throws. The output starts paused:
  // `fill` is not called before Start. Called only while closed. May take long on some systems
  // (a sound server that does not answer), so callers keep it off the game's thread.
  virtual std::optional<TSoundFormat> Open(const TSoundFormat& wanted, TFill fill) = 0;

  // Begins playing: from now on `fill` is called for every buffer, and everything the caller
  // did before Start is visible to it. Quick; only while open.
  virtual void Start() = 0;

  // Stops and releases the output. When it returns, `fill` is not running and is never called
  // again. Nothing when closed. Takes at most about one buffer's time.
  virtual void Close() = 0;

  // True when the open output has gone away since it was opened (unplugged, sound server
  // gone): `fill` is no longer called and the output stays silent until closed and opened
  // again. False while closed.
  virtual bool Lost() = 0;
};

}  // namespace quellrun
