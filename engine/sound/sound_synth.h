// SPDX-License-Identifier: GPL-3.0-or-later
// sound_synth.h -- the game's sounds, made in code from oscillators, noise, envelopes and
// filters: one-shot clips rendered once per sample rate, and the engine hum made as it plays.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

namespace quellrun {

// The one-shot sounds.
enum class TSoundId : std::uint8_t {
  Explosion,  // a vehicle blows up: a noise burst whose brightness falls, over a low thump
  Beep,       // one beep of the countdown before a shared arena's start
  Go,         // the start, after the countdown
  RoundEnd,   // a round is over: two falling notes
  MatchWon,   // a match has its winner: a rising arpeggio held on a chord
};
inline constexpr int kSoundCount = 5;
// Explosions come in a few takes that the mixer plays in turn, so a pile-up does not sound
// like one clip repeated.
inline constexpr int kExplosionTakes = 3;

// The peak level of each clip (full scale 1) at gain 1 and full volume, and the engine hum's.
// Modest on purpose: an evening of play should not tire the ear.
namespace sound_level {
inline constexpr float kExplosion = 0.5f;
inline constexpr float kBeep = 0.2f;
inline constexpr float kGo = 0.25f;
inline constexpr float kRoundEnd = 0.22f;
inline constexpr float kMatchWon = 0.25f;
inline constexpr float kEngine = 0.06f;
}  // namespace sound_level

// The engine's pitch: its fundamental driving straight, and the factor while turning.
inline constexpr double kEngineHz = 52.0;
inline constexpr double kEngineTurnPitch = 1.12;

// Every sound at one sample rate. Built once, then only read, so threads may share it.
struct TSoundBank {
  int SampleRate = 0;
  // Per sound its takes (one, or kExplosionTakes for the explosion): mono samples at the
  // sound's level, starting with a soft rise and ending at exactly zero.
  std::array<std::vector<std::vector<float>>, kSoundCount> Clips;
  // One period of the engine's waveform, peak 1, for the engine synth to read at any pitch.
  std::vector<float> EngineCycle;

  const std::vector<float>& Clip(TSoundId id, int take) const {
    const auto& takes = Clips[static_cast<int>(id)];
    return takes[static_cast<std::size_t>(take) % takes.size()];
  }
  int Takes(TSoundId id) const { return static_cast<int>(Clips[static_cast<int>(id)].size()); }
};

// Renders every sound at `sampleRate` (8000..192000). Deterministic: the same rate gives the
// same samples. Takes about 70 ms at 48 kHz, so it belongs on the thread that opens the output.
TSoundBank SynthesiseSounds(int sampleRate);

// One take of one sound, as stored in the bank.
std::vector<float> SynthesiseClip(TSoundId id, int take, int sampleRate);

// The engine hum, made sample by sample: a harmonic-rich low drone with a little filtered noise
// for grit, through a low-pass filter. Turning raises its pitch and opens the filter (brighter);
// both glide over a few tens of milliseconds. Starting fades it in, stopping fades it out.
class TEngineSynth {
 public:
  // Keeps a reference to `bank`, which must outlive the synth.
  explicit TEngineSynth(const TSoundBank& bank);

  // What the vehicle does from now on: driving or not, and turning left (-1), not (0) or
  // right (+1).
  void Set(bool driving, int turn);
  // True while nothing is heard: not driving and faded out.
  bool Silent() const { return !driving_ && level_ == 0.0f; }

  // Adds `frames` frames of the hum, centred, to interleaved stereo `out`.
  void Mix(float* out, int frames);

 private:
  const TSoundBank& bank_;
  bool driving_ = false;
  float level_ = 0.0f;  // fade, 0..1
  float fade_in_step_, fade_out_step_;
  float pitch_ = 1.0f, pitch_target_ = 1.0f;
  float tone_, tone_target_;  // the low-pass filter's coefficient
  float tone_straight_, tone_turning_;
  float glide_;               // per-sample smoothing of pitch and tone
  double phase_ = 0.0;        // position in the cycle, 0..1
  double phase_step_;         // per sample at pitch 1
  float grit_ = 0.0f, grit_coef_;
  float low1_ = 0.0f, low2_ = 0.0f;
  std::uint32_t noise_ = 0x2545F491u;
};

}  // namespace quellrun
