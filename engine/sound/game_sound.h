// SPDX-License-Identifier: GPL-3.0-or-later
// game_sound.h -- the game's sound as the game sees it: the player's choice, and one call per
// thing that happens (driving, explosions, countdown, results); the device, its opening off
// the game's thread and its loss are handled inside.
#pragma once
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "engine/platform/sound_device.h"
#include "engine/sound/sound_events.h"
#include "engine/sound/sound_mixer.h"

namespace quellrun {

// The sound's choice as the settings keep it: on by default, at this volume.
inline constexpr bool kDefaultSoundEnabled = true;
inline constexpr int kDefaultSoundVolume = 70;

// The master gain of a volume 0..100 (clamped): a square law, so the slider's middle sounds
// like half as loud rather than barely quieter. 0 gives 0, 100 gives 1.
float VolumeGain(int volume);

// How loud and where an explosion is heard.
struct TSoundPlace {
  float Gain = 0.0f;  // 1 = the explosion's own level
  float Pan = 0.0f;   // -1 left .. +1 right
};

// One's own explosion: full and centred. Another vehicle's, `dx`, `dy` pixels from the centre
// of the player's view: at most kOtherExplosionGain, halving by `viewHalfWidth` / 2 pixels of
// distance and falling on as 1 / distance beyond; panned by dx, reaching kWidestPan at the
// view's side (`viewHalfWidth` pixels from its centre) and staying there further out.
inline constexpr float kOtherExplosionGain = 0.6f;
inline constexpr float kWidestPan = 0.8f;
TSoundPlace PlaceExplosion(double dx, double dy, bool own, double viewHalfWidth);

struct TGameSoundOptions {
  // The output wanted: 48 kHz, 512 frames (10.7 ms) a buffer. Smaller buffers hear events
  // sooner and risk gaps on a busy machine.
  TSoundFormat Wanted;
  // True: the output opens on a thread of its own. False: on the thread that calls (tests).
  bool OpenInBackground = true;
  // The wait before opening again after a failed opening or a lost output; it doubles after
  // each failure in a row, up to RetryLongest.
  std::chrono::milliseconds RetryAfter{2000};
  std::chrono::milliseconds RetryLongest{60000};
  // Half the width of the player's view in pixels: an explosion this far to the side is panned
  // widest (SetViewHalfWidth changes it, for a display mode of another width).
  double ViewHalfWidth = 640.0;
};

// Owns the mixer and drives the device. Every method is called from one thread, the game's,
// and none of them throws, blocks on the audio thread or waits for the device to open; an
// event only copies a few bytes into the mixer's lock-free queue and is heard from the start
// of the next buffer the device asks for. Without a device (none, not yet open, lost, or sound
// off) the events are silently dropped; the engine state and the choice are kept and applied
// when a device opens.
class TGameSound final : public TSoundEvents {
 public:
  enum class TState { Closed, Opening, Open };

  // Keeps a reference to `device`, which must outlive this object. Nothing is opened yet.
  explicit TGameSound(TSoundDevice& device, TGameSoundOptions options = {});
  // Waits for an opening under way to finish (on a sound server that hangs, as long as it
  // hangs), then closes the device.
  ~TGameSound() override;
  TGameSound(const TGameSound&) = delete;
  TGameSound& operator=(const TGameSound&) = delete;

  // The player's choice: sound on or off, volume 0..100 (clamped). Turning it off silences at
  // once (a glide of a few milliseconds) but keeps an open device; turning it on while closed
  // starts opening at once. Sound that is off never opens a device.
  void SetChoice(bool enabled, int volume) noexcept;
  bool Enabled() const { return enabled_; }
  // The player's view reaches `pixels` to each side of its centre (see PlaceExplosion).
  void SetViewHalfWidth(double pixels) noexcept { view_half_width_ = pixels; }
  int Volume() const { return volume_; }

  // The player's vehicle: driving or not (the engine hum), turning -1 left, 0 not, +1 right.
  // Cheap to call every tick: only changes reach the mixer.
  void Driving(bool driving, int turn) noexcept override;
  // A vehicle exploded, `dx`, `dy` pixels from the centre of the player's view; `own` for the
  // player's own vehicle (then dx and dy do not matter). See PlaceExplosion.
  void Explosion(double dx, double dy, bool own) noexcept override;
  // The shared arena's countdown: one beep for each of n = 3, 2, 1 (n < 1 is ignored) ...
  void Countdown(int n) noexcept override;
  // ... the start ...
  void Go() noexcept override;
  // ... a round's end, and a match's winner.
  void RoundEnd() noexcept override;
  void MatchWon() noexcept override;

  // Call from the game's frame loop, every frame or at least a few times a second. Starts
  // opening the device when sound is on and none is open (at once the first time; after a
  // failure or a loss, once the retry wait has passed), takes a device whose opening finished
  // into use, and closes a device that was lost (which may take about one buffer's time).
  void Poll() noexcept;

  TState State() const { return state_; }
  // While open: the format the device gave, and the mixer (for its clock). Otherwise nothing.
  std::optional<TSoundFormat> Format() const { return format_; }
  const TSoundMixer* Mixer() const { return mixer_.get(); }

 private:
  using TClockType = std::chrono::steady_clock;
  // What an opening hands over to the game's thread.
  struct TOpened {
    std::optional<TSoundFormat> Format;
    std::shared_ptr<const TSoundBank> Bank;
    std::unique_ptr<TSoundMixer> Mixer;
  };

  void BeginOpen() noexcept;
  void OpenDevice() noexcept;  // on the opening thread, or on the game's in the foreground
  void Adopt() noexcept;
  void Drop() noexcept;
  void RetryLater() noexcept;
  void Fill(float* out, int frames) noexcept;  // on the audio thread
  void Play(TSoundId id, float gain, float pan) noexcept;

  TSoundDevice& device_;
  const TGameSoundOptions options_;
  double view_half_width_;
  bool enabled_ = kDefaultSoundEnabled;
  int volume_ = kDefaultSoundVolume;
  bool driving_ = false;
  int turn_ = 0;

  TState state_ = TState::Closed;
  TClockType::time_point next_try_{};
  std::chrono::milliseconds retry_wait_;
  std::thread opener_;
  std::atomic<bool> opened_ready_{false};
  TOpened opened_;  // written by the opening, read by the game's thread once opened_ready_

  std::shared_ptr<const TSoundBank> bank_;  // kept for the next opening at the same rate
  std::unique_ptr<TSoundMixer> mixer_;
  std::atomic<TSoundMixer*> live_mixer_{nullptr};  // what the audio thread renders
  std::optional<TSoundFormat> format_;
};

}  // namespace quellrun
