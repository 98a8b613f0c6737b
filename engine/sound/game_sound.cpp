// SPDX-License-Identifier: GPL-3.0-or-later
// game_sound.cpp -- the game-facing sound: choice, events, and the device's opening and loss.
#include "engine/sound/game_sound.h"

#include <algorithm>
#include <cmath>

namespace quellrun {

float VolumeGain(int volume) {
  const float v = static_cast<float>(std::clamp(volume, 0, 100)) / 100.0f;
  return v * v;
}

TSoundPlace PlaceExplosion(double dx, double dy, bool own, double viewHalfWidth) {
  if (own) return {1.0f, 0.0f};
  const double half = viewHalfWidth > 0.0 ? viewHalfWidth : 1.0;
  const double distance = std::hypot(dx, dy);
  if (!std::isfinite(distance)) return {};
  const double near = half / 2.0;
  const double pan = std::clamp(dx / half, -1.0, 1.0) * kWidestPan;
  return {static_cast<float>(kOtherExplosionGain * near / (near + distance)), static_cast<float>(pan)};
}

TGameSound::TGameSound(TSoundDevice& device, TGameSoundOptions options)
    : device_(device), options_(options), view_half_width_(options.ViewHalfWidth), retry_wait_(options.RetryAfter) {}

TGameSound::~TGameSound() {
  if (opener_.joinable()) opener_.join();
  device_.Close();
  live_mixer_.store(nullptr);
}

void TGameSound::SetChoice(bool enabled, int volume) noexcept {
  enabled_ = enabled;
  volume_ = std::clamp(volume, 0, 100);
  Adopt();
  if (state_ == TState::Open) mixer_->SetMaster(VolumeGain(volume_), !enabled_);
  if (enabled_ && state_ == TState::Closed) {
    retry_wait_ = options_.RetryAfter;
    BeginOpen();
  }
}

void TGameSound::Driving(bool driving, int turn) noexcept {
  turn = std::clamp(turn, -1, 1);
  Adopt();
  if (driving == driving_ && turn == turn_) return;
  driving_ = driving;
  turn_ = turn;
  if (state_ == TState::Open) mixer_->SetEngine(driving_, turn_);
}

void TGameSound::Explosion(double dx, double dy, bool own) noexcept {
  const TSoundPlace place = PlaceExplosion(dx, dy, own, view_half_width_);
  Play(TSoundId::Explosion, place.Gain, place.Pan);
}

void TGameSound::Countdown(int n) noexcept {
  if (n >= 1) Play(TSoundId::Beep, 1.0f, 0.0f);
}

void TGameSound::Go() noexcept { Play(TSoundId::Go, 1.0f, 0.0f); }
void TGameSound::RoundEnd() noexcept { Play(TSoundId::RoundEnd, 1.0f, 0.0f); }
void TGameSound::MatchWon() noexcept { Play(TSoundId::MatchWon, 1.0f, 0.0f); }

void TGameSound::Play(TSoundId id, float gain, float pan) noexcept {
  Adopt();
  if (state_ != TState::Open || !enabled_ || !(gain > 0.0f)) return;
  mixer_->Play(id, gain, pan);
}

void TGameSound::Poll() noexcept {
  Adopt();
  if (state_ == TState::Open && device_.Lost()) {
    Drop();
    RetryLater();
  }
  if (state_ == TState::Closed && enabled_ && TClockType::now() >= next_try_) BeginOpen();
}

void TGameSound::BeginOpen() noexcept {
  state_ = TState::Opening;
  opened_ready_.store(false);
  if (!options_.OpenInBackground) {
    OpenDevice();
    Adopt();
    return;
  }
  try {
    opener_ = std::thread([this] { OpenDevice(); });
  } catch (...) {
    state_ = TState::Closed;
    RetryLater();
  }
}

void TGameSound::OpenDevice() noexcept {
  TOpened result;
  bool open = false;
  try {
    // The sounds are made first, at the wanted rate, so that the output does not play silence
    // while they are made; again only if the output gives another rate.
    auto bank_at = [this](int rate) {
      return bank_ && bank_->SampleRate == rate ? bank_ : std::make_shared<const TSoundBank>(SynthesiseSounds(rate));
    };
    result.Bank = bank_at(options_.Wanted.SampleRate);
    std::optional<TSoundFormat> format =
        device_.Open(options_.Wanted, [this](float* out, int frames) { Fill(out, frames); });
    open = format.has_value();
    // The synthesis runs on a whole number of samples a second; refuse what it cannot render.
    if (format && format->SampleRate >= 8000 && format->SampleRate <= 192000 && format->BufferFrames > 0) {
      if (result.Bank->SampleRate != format->SampleRate) result.Bank = bank_at(format->SampleRate);
      // Silent (muted) until the game's thread takes it into use and sets the choice.
      result.Mixer = std::make_unique<TSoundMixer>(result.Bank, 0.0f, true);
      live_mixer_.store(result.Mixer.get(), std::memory_order_release);
      device_.Start();
      result.Format = format;  // last: the mark of success
    }
  } catch (...) {
  }
  if (!result.Format) {
    if (open) device_.Close();  // first, so that no callback is left running on the mixer
    live_mixer_.store(nullptr, std::memory_order_release);
    result = TOpened{};
  }
  opened_ = std::move(result);
  opened_ready_.store(true, std::memory_order_release);
}

void TGameSound::Adopt() noexcept {
  if (state_ != TState::Opening || !opened_ready_.load(std::memory_order_acquire)) return;
  if (opener_.joinable()) opener_.join();
  TOpened opened = std::move(opened_);
  opened_ = TOpened{};
  if (!opened.Format) {
    state_ = TState::Closed;
    RetryLater();
    return;
  }
  bank_ = std::move(opened.Bank);
  mixer_ = std::move(opened.Mixer);
  format_ = opened.Format;
  // The choice and the engine as they are now, from the next buffer on.
  mixer_->SetMaster(VolumeGain(volume_), !enabled_);
  mixer_->SetEngine(driving_, turn_);
  state_ = TState::Open;
  retry_wait_ = options_.RetryAfter;
}

void TGameSound::Drop() noexcept {
  device_.Close();
  live_mixer_.store(nullptr, std::memory_order_release);
  mixer_.reset();
  format_.reset();
  state_ = TState::Closed;
}

void TGameSound::RetryLater() noexcept {
  next_try_ = TClockType::now() + retry_wait_;
  retry_wait_ = std::min(retry_wait_ * 2, options_.RetryLongest);
}

void TGameSound::Fill(float* out, int frames) noexcept {
  if (TSoundMixer* mixer = live_mixer_.load(std::memory_order_acquire)) {
    mixer->Render(out, frames);
    return;
  }
  std::fill(out, out + 2 * static_cast<std::size_t>(frames), 0.0f);
}

}  // namespace quellrun
