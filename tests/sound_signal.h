// SPDX-License-Identifier: GPL-3.0-or-later
// sound_signal.h -- measuring the sound tests' output: energy per channel, first sound, and
// rendering a mixer in device-sized buffers.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "engine/sound/sound_mixer.h"

namespace quellrun::sound_test {

// Interleaved stereo: frame i is out[2i] (left), out[2i + 1] (right).
struct TEnergy {
  double Left = 0.0, Right = 0.0;
  double Total() const { return Left + Right; }
};

// Sum of squares of frames [from, to) of each channel.
inline TEnergy Energy(const std::vector<float>& out, std::size_t from, std::size_t to) {
  TEnergy e;
  to = std::min(to, out.size() / 2);
  for (std::size_t i = from; i < to; ++i) {
    e.Left += double(out[2 * i]) * out[2 * i];
    e.Right += double(out[2 * i + 1]) * out[2 * i + 1];
  }
  return e;
}

// The first frame at or after `from` where either channel is not zero, or the frame count.
inline std::size_t FirstSound(const std::vector<float>& out, std::size_t from = 0) {
  for (std::size_t i = from; i < out.size() / 2; ++i)
    if (out[2 * i] != 0.0f || out[2 * i + 1] != 0.0f) return i;
  return out.size() / 2;
}

// Renders `frames` frames in buffers of `buffer` frames, as a device would ask for them.
inline std::vector<float> RenderFrames(TSoundMixer& mixer, int frames, int buffer = 512) {
  std::vector<float> out(2 * static_cast<std::size_t>(frames));
  for (int done = 0; done < frames; done += buffer)
    mixer.Render(out.data() + 2 * static_cast<std::size_t>(done), std::min(buffer, frames - done));
  return out;
}

// The share of a signal's energy in its changes from sample to sample, per channel left: a
// measure of brightness (a higher pitch or a more open filter raises it).
inline double Brightness(const std::vector<float>& out, std::size_t from, std::size_t to) {
  double all = 0.0, change = 0.0;
  to = std::min(to, out.size() / 2);
  for (std::size_t i = from + 1; i < to; ++i) {
    const double d = double(out[2 * i]) - out[2 * i - 2];
    change += d * d;
    all += double(out[2 * i]) * out[2 * i];
  }
  return all > 0.0 ? change / all : 0.0;
}

}  // namespace quellrun::sound_test
