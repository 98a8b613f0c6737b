// SPDX-License-Identifier: GPL-3.0-or-later
// sound_mixer.h -- mixes the game's sounds for the audio output: one-shot voices with gain and
// pan, the engine hum, a master volume and mute, on a sample clock that counts frames rendered.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

#include "engine/sound/sound_queue.h"
#include "engine/sound/sound_synth.h"

namespace quellrun {

// Where on the mixer's clock an event takes effect: a frame number, or nothing for "now",
// which is the first frame of the next buffer rendered.
using TSoundTime = std::optional<std::uint64_t>;

// The mixer has two sides. The producer (the game's thread) posts events; posting copies a
// few bytes into a lock-free queue, never blocks, never allocates, and answers false when the
// queue is full (the event is dropped). The consumer (the audio thread) calls Render, which
// takes the queued events, applies each at its frame and writes the output. Each side is used
// by one thread at a time; the two may be different threads.
class TSoundMixer {
 public:
  static constexpr int kVoices = 24;             // one-shots sounding at once; more steal the oldest
  static constexpr std::size_t kQueueSize = 256;  // events posted and not yet taken by Render
  static constexpr int kWaiting = 64;             // events taken and waiting for a later frame
  static constexpr double kMasterGlide = 0.02;    // seconds for a master change from 0 to 1
  static constexpr float kLimit = 0.9f;           // the output never goes beyond this
  static constexpr double kLimitRelease = 0.15;   // seconds for the limiter to let go (1/e)

  // Renders at the bank's rate. The master starts at `master` (0..1), muted or not, without
  // a glide.
  explicit TSoundMixer(std::shared_ptr<const TSoundBank> bank, float master = 1.0f, bool muted = false);

  // Starts a take of sound `id` at `gain` (1 = the sound's own level) and `pan` (-1 left,
  // 0 centre, +1 right; constant power, unity on both sides at the centre). The explosion's
  // takes are played in turn.
  bool Play(TSoundId id, float gain, float pan, TSoundTime at = {});
  // The engine hum: on or off, and turning -1, 0 or +1.
  bool SetEngine(bool driving, int turn, TSoundTime at = {});
  // The master gain (0..1) and mute. Changes glide over at most kMasterGlide seconds, so they
  // do not click; once the glide reaches 0 the output is exactly zero.
  bool SetMaster(float gain, bool muted, TSoundTime at = {});

  // Writes `frames` frames of interleaved stereo to `out` and advances the clock by `frames`.
  // Events whose frame has passed take effect at the buffer's first frame. Never blocks,
  // allocates or throws. Below kLimit the output is the plain sum; louder pile-ups are turned
  // down by a limiter (at once, recovering over kLimitRelease) instead of clipping.
  void Render(float* out, int frames);

  // Frames rendered so far; any thread may read it.
  std::uint64_t Clock() const { return published_clock_.load(std::memory_order_acquire); }
  int SampleRate() const { return bank_->SampleRate; }
  // Events dropped because the queue or the waiting list was full; any thread may read it.
  std::uint64_t Dropped() const { return dropped_.load(std::memory_order_relaxed); }

 private:
  static constexpr std::uint64_t kNow = ~std::uint64_t{0};
  enum class TKind : std::uint8_t { Play, Engine, Master };
  struct TEvent {
    TKind kind = TKind::Play;
    bool flag = false;  // Engine: driving; Master: muted
    TSoundId sound = TSoundId::Explosion;
    std::int8_t turn = 0;
    float gain = 0.0f, pan = 0.0f;
    std::uint64_t at = kNow;
  };
  struct TVoice {
    const float* samples = nullptr;
    int length = 0, position = 0;
    float left = 0.0f, right = 0.0f;
  };

  bool Post(const TEvent& event);
  void Schedule(TEvent event);
  void Apply(const TEvent& event);
  void ApplyDue(std::uint64_t now);
  void MixSegment(float* out, int frames);

  std::shared_ptr<const TSoundBank> bank_;
  TSpscQueue<TEvent, kQueueSize> queue_;
  std::atomic<std::uint64_t> dropped_{0};
  std::atomic<std::uint64_t> published_clock_{0};

  // The audio thread's own state.
  std::uint64_t clock_ = 0;
  std::array<TEvent, kWaiting> waiting_{};  // sorted by frame, posting order among equals
  int waiting_count_ = 0;
  std::array<TVoice, kVoices> voices_{};
  int voice_count_ = 0;
  std::array<int, kSoundCount> next_take_{};
  TEngineSynth engine_;
  float master_ = 1.0f, master_target_ = 1.0f;
  float master_step_;
  float envelope_ = 0.0f, release_;  // the limiter's
};

}  // namespace quellrun
