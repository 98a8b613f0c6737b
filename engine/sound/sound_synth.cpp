// SPDX-License-Identifier: GPL-3.0-or-later
// sound_synth.cpp -- the game's sounds made from oscillators, noise, envelopes and filters.
#include "engine/sound/sound_synth.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace quellrun {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

// White noise in -1..1 from a xorshift generator: cheap, and the same for the same seed.
class TNoise {
 public:
  explicit TNoise(std::uint32_t seed) : state_(seed ? seed : 1u) {}
  float Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<float>(state_ >> 8) * (2.0f / 16777216.0f) - 1.0f;
  }
  std::uint32_t& State() { return state_; }

 private:
  std::uint32_t state_;
};

// The coefficient of a one-pole low-pass filter (y += c * (x - y)) with corner `hz`.
double LowPassCoefficient(double hz, int rate) { return 1.0 - std::exp(-kTwoPi * hz / rate); }

// A soft start: a raised-cosine rise from 0 to 1 over `attack` seconds.
double Rise(double t, double attack) { return t >= attack ? 1.0 : 0.5 - 0.5 * std::cos(kPi * t / attack); }

// A mellow tone: a sine with a little of its second and third harmonics.
double Tone(double phase) {
  return std::sin(kTwoPi * phase) + 0.3 * std::sin(2.0 * kTwoPi * phase) + 0.1 * std::sin(3.0 * kTwoPi * phase);
}

// Cleans a raw clip and sets its level: a high-pass at 20 Hz takes out any offset, the peak is
// scaled to `peak`, and the last 5 ms fade so the clip ends at exactly zero.
void Finish(std::vector<float>& clip, float peak, int rate) {
  const double r = 1.0 - kTwoPi * 20.0 / rate;
  double x1 = 0.0, y1 = 0.0;
  for (float& s : clip) {
    const double y = s - x1 + r * y1;
    x1 = s;
    y1 = y;
    s = static_cast<float>(y);
  }
  float top = 0.0f;
  for (float s : clip) top = std::max(top, std::fabs(s));
  const float scale = top > 0.0f ? peak / top : 0.0f;
  const std::size_t fade = std::min(clip.size(), static_cast<std::size_t>(rate / 200));
  for (std::size_t i = 0; i < clip.size(); ++i) {
    const std::size_t left = clip.size() - 1 - i;
    const float tail = left < fade ? static_cast<float>(left) / static_cast<float>(fade) : 1.0f;
    clip[i] *= scale * tail;
  }
}

std::vector<float> Explosion(int take, int rate) {
  std::vector<float> clip(static_cast<std::size_t>(1.3 * rate));
  TNoise noise(0x9E3779B9u * static_cast<std::uint32_t>(take + 1));
  const double thump_hz = 42.0 + 6.0 * take;
  const double decay = 1.0 + 0.1 * (take - 1);
  const double rumble_coef = LowPassCoefficient(110.0, rate);
  double crack1 = 0, crack2 = 0, rumble1 = 0, rumble2 = 0, phase = 0;
  for (std::size_t i = 0; i < clip.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    const double n = noise.Next();
    // The crack: noise through two poles whose corner falls from about 4 kHz to 200 Hz.
    const double crack_coef = LowPassCoefficient(200.0 + 3600.0 * std::exp(-t / 0.09), rate);
    crack1 += crack_coef * (n - crack1);
    crack2 += crack_coef * (crack1 - crack2);
    // The rumble: the same noise kept low, dying slower.
    rumble1 += rumble_coef * (n - rumble1);
    rumble2 += rumble_coef * (rumble1 - rumble2);
    // The thump: a sine falling in pitch.
    phase += (thump_hz + 80.0 * std::exp(-t / 0.05)) / rate;
    const double crack = crack2 * Rise(t, 0.004) * std::exp(-t / (0.25 * decay));
    const double rumble = rumble2 * Rise(t, 0.015) * std::exp(-t / (0.45 * decay));
    const double thump = std::sin(kTwoPi * phase) * Rise(t, 0.004) * std::exp(-t / (0.18 * decay));
    clip[i] = static_cast<float>(2.0 * crack + 12.0 * rumble + 0.5 * thump);
  }
  Finish(clip, sound_level::kExplosion, rate);
  return clip;
}

// A note of the tonal sounds: starts at `start` seconds, rises over 6 ms, holds for `hold`,
// then dies away with time constant `tau`. `scoop` starts it that fraction flat, sliding up
// within a few tens of milliseconds; `vibrato` is the depth of a 5 Hz wobble of its pitch.
struct TNote {
  double start, hz, hold, tau, amplitude = 1.0, scoop = 0.0, vibrato = 0.0;
};

std::vector<float> Notes(std::initializer_list<TNote> notes, double seconds, float peak, int rate) {
  std::vector<float> clip(static_cast<std::size_t>(seconds * rate));
  for (const TNote& note : notes) {
    double phase = 0.0;
    for (auto i = static_cast<std::size_t>(note.start * rate); i < clip.size(); ++i) {
      const double t = static_cast<double>(i) / rate - note.start;
      const double hz = note.hz * (1.0 - note.scoop * std::exp(-t / 0.025)) *
                        (1.0 + note.vibrato * std::sin(kTwoPi * 5.0 * t) * Rise(t, 0.3));
      phase += hz / rate;
      const double body = t < note.hold ? 1.0 : std::exp(-(t - note.hold) / note.tau);
      clip[i] += static_cast<float>(note.amplitude * Tone(phase) * Rise(t, 0.006) * body);
    }
  }
  Finish(clip, peak, rate);
  return clip;
}

// One period of the engine: a low drone rich in harmonics, the second and third stronger for
// a two-beat chug. Phases are fixed but scattered, which keeps the peak down.
std::vector<float> MakeEngineCycle() {
  constexpr int kLength = 2048;
  std::vector<float> cycle(kLength);
  TNoise phases(0x51F15EEDu);
  for (int k = 1; k <= 14; ++k) {
    const double weight = (k == 2 ? 1.4 : k == 3 ? 1.2 : 1.0) / std::pow(k, 1.1);
    const double offset = 0.5 + 0.5 * phases.Next();
    for (int i = 0; i < kLength; ++i)
      cycle[i] += static_cast<float>(weight * std::sin(kTwoPi * (k * static_cast<double>(i) / kLength + offset)));
  }
  float top = 0.0f;
  for (float s : cycle) top = std::max(top, std::fabs(s));
  for (float& s : cycle) s /= top;
  return cycle;
}

}  // namespace

std::vector<float> SynthesiseClip(TSoundId id, int take, int rate) {
  switch (id) {
    case TSoundId::Explosion:
      return Explosion(take, rate);
    case TSoundId::Beep:
      return Notes({{0.0, 660.0, 0.06, 0.05}}, 0.3, sound_level::kBeep, rate);
    case TSoundId::Go:
      return Notes({{0.0, 880.0, 0.16, 0.12, 1.0, 0.04}, {0.0, 1320.0, 0.16, 0.12, 0.5, 0.04}}, 0.7,
                   sound_level::kGo, rate);
    case TSoundId::RoundEnd:
      return Notes({{0.0, 783.99, 0.05, 0.10}, {0.17, 523.25, 0.08, 0.16}}, 0.85, sound_level::kRoundEnd, rate);
    case TSoundId::MatchWon:
      return Notes({{0.00, 523.25, 0.04, 0.12},
                    {0.13, 659.26, 0.04, 0.12},
                    {0.26, 783.99, 0.04, 0.12},
                    {0.39, 1046.50, 0.25, 0.45, 1.0, 0.0, 0.004},
                    {0.39, 523.25, 0.25, 0.50, 0.35},
                    {0.39, 659.26, 0.25, 0.50, 0.35},
                    {0.39, 783.99, 0.25, 0.50, 0.35}},
                   2.2, sound_level::kMatchWon, rate);
  }
  return {};
}

TSoundBank SynthesiseSounds(int sampleRate) {
  TSoundBank bank;
  bank.SampleRate = sampleRate;
  for (int s = 0; s < kSoundCount; ++s) {
    const auto id = static_cast<TSoundId>(s);
    const int takes = id == TSoundId::Explosion ? kExplosionTakes : 1;
    for (int take = 0; take < takes; ++take) bank.Clips[s].push_back(SynthesiseClip(id, take, sampleRate));
  }
  bank.EngineCycle = MakeEngineCycle();
  return bank;
}

TEngineSynth::TEngineSynth(const TSoundBank& bank) : bank_(bank) {
  const double rate = bank.SampleRate;
  fade_in_step_ = static_cast<float>(1.0 / (0.12 * rate));
  fade_out_step_ = static_cast<float>(1.0 / (0.2 * rate));
  tone_straight_ = static_cast<float>(LowPassCoefficient(400.0, bank.SampleRate));
  tone_turning_ = static_cast<float>(LowPassCoefficient(1100.0, bank.SampleRate));
  tone_ = tone_target_ = tone_straight_;
  glide_ = static_cast<float>(1.0 - std::exp(-1.0 / (0.05 * rate)));
  phase_step_ = kEngineHz / rate;
  grit_coef_ = static_cast<float>(LowPassCoefficient(180.0, bank.SampleRate));
}

void TEngineSynth::Set(bool driving, int turn) {
  driving_ = driving;
  pitch_target_ = turn != 0 ? static_cast<float>(kEngineTurnPitch) : 1.0f;
  tone_target_ = turn != 0 ? tone_turning_ : tone_straight_;
}

void TEngineSynth::Mix(float* out, int frames) {
  if (Silent() || bank_.EngineCycle.empty()) return;
  const float* cycle = bank_.EngineCycle.data();
  const auto length = static_cast<int>(bank_.EngineCycle.size());
  TNoise noise(noise_);
  for (int i = 0; i < frames; ++i) {
    level_ = driving_ ? std::min(1.0f, level_ + fade_in_step_) : std::max(0.0f, level_ - fade_out_step_);
    pitch_ += (pitch_target_ - pitch_) * glide_;
    tone_ += (tone_target_ - tone_) * glide_;
    phase_ += phase_step_ * pitch_;
    if (phase_ >= 1.0) phase_ -= 1.0;
    const double at = phase_ * length;
    const int k = static_cast<int>(at);
    const auto frac = static_cast<float>(at - k);
    const float a = cycle[k % length], b = cycle[(k + 1) % length];
    const float drone = a + frac * (b - a);
    // Grit: low noise, louder on the drone's upper half-wave, like a firing stroke.
    grit_ += grit_coef_ * (noise.Next() - grit_);
    const float v = drone + 2.5f * grit_ * (0.5f + 0.5f * drone);
    low1_ += tone_ * (v - low1_);
    low2_ += tone_ * (low1_ - low2_);
    const float s = low2_ * level_ * sound_level::kEngine;
    out[2 * i] += s;
    out[2 * i + 1] += s;
  }
  noise_ = noise.State();
}

}  // namespace quellrun
