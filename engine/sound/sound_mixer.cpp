// SPDX-License-Identifier: GPL-3.0-or-later
// sound_mixer.cpp -- the mixer: events placed on the sample clock, voices, engine hum, master.
#include "engine/sound/sound_mixer.h"

#include <algorithm>
#include <cmath>

namespace quellrun {

TSoundMixer::TSoundMixer(std::shared_ptr<const TSoundBank> bank, float master, bool muted)
    : bank_(std::move(bank)), engine_(*bank_) {
  master_ = master_target_ = muted ? 0.0f : std::clamp(master, 0.0f, 1.0f);
  master_step_ = static_cast<float>(1.0 / (kMasterGlide * bank_->SampleRate));
  release_ = static_cast<float>(std::exp(-1.0 / (kLimitRelease * bank_->SampleRate)));
}

bool TSoundMixer::Post(const TEvent& event) {
  if (queue_.Push(event)) return true;
  dropped_.fetch_add(1, std::memory_order_relaxed);
  return false;
}

bool TSoundMixer::Play(TSoundId id, float gain, float pan, TSoundTime at) {
  TEvent e;
  e.kind = TKind::Play;
  e.sound = id;
  e.gain = gain;
  e.pan = pan;
  e.at = at.value_or(kNow);
  return Post(e);
}

bool TSoundMixer::SetEngine(bool driving, int turn, TSoundTime at) {
  TEvent e;
  e.kind = TKind::Engine;
  e.flag = driving;
  e.turn = static_cast<std::int8_t>(std::clamp(turn, -1, 1));
  e.at = at.value_or(kNow);
  return Post(e);
}

bool TSoundMixer::SetMaster(float gain, bool muted, TSoundTime at) {
  TEvent e;
  e.kind = TKind::Master;
  e.flag = muted;
  e.gain = gain;
  e.at = at.value_or(kNow);
  return Post(e);
}

// Files an event among the waiting ones by its frame, after those of the same frame.
void TSoundMixer::Schedule(TEvent event) {
  if (event.at == kNow) event.at = clock_;
  if (waiting_count_ == kWaiting) {
    dropped_.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  int i = waiting_count_;
  while (i > 0 && waiting_[i - 1].at > event.at) {
    waiting_[i] = waiting_[i - 1];
    --i;
  }
  waiting_[i] = event;
  ++waiting_count_;
}

void TSoundMixer::Apply(const TEvent& event) {
  switch (event.kind) {
    case TKind::Play: {
      const int sound = static_cast<int>(event.sound);
      if (sound < 0 || sound >= kSoundCount || bank_->Takes(event.sound) == 0) return;
      const std::vector<float>& clip = bank_->Clip(event.sound, next_take_[sound]);
      next_take_[sound] = (next_take_[sound] + 1) % bank_->Takes(event.sound);
      if (clip.empty()) return;
      int slot = voice_count_;
      if (voice_count_ == kVoices) {
        // Full: the voice furthest into its clip (the quietest, as every clip dies away) gives way.
        slot = 0;
        for (int v = 1; v < kVoices; ++v)
          if (voices_[v].position > voices_[slot].position) slot = v;
      } else {
        ++voice_count_;
      }
      // Constant power: the angle runs from 0 (left) to pi/2 (right); scaled so the centre
      // is unity on each side.
      const float pan = std::clamp(event.pan, -1.0f, 1.0f);
      const float angle = (pan + 1.0f) * 0.785398163f;
      const float gain = std::max(0.0f, event.gain) * 1.41421356f;
      voices_[slot] = TVoice{clip.data(), static_cast<int>(clip.size()), 0, gain * std::cos(angle),
                             gain * std::sin(angle)};
      break;
    }
    case TKind::Engine:
      engine_.Set(event.flag, event.turn);
      break;
    case TKind::Master:
      master_target_ = event.flag ? 0.0f : std::clamp(event.gain, 0.0f, 1.0f);
      break;
  }
}

void TSoundMixer::ApplyDue(std::uint64_t now) {
  int due = 0;
  while (due < waiting_count_ && waiting_[due].at <= now) Apply(waiting_[due++]);
  if (due == 0) return;
  std::copy(waiting_.begin() + due, waiting_.begin() + waiting_count_, waiting_.begin());
  waiting_count_ -= due;
}

void TSoundMixer::Render(float* out, int frames) {
  TEvent event;
  while (queue_.Pop(event)) {
    // A full waiting list first lets go of what is due now; only events for later are dropped.
    if (waiting_count_ == kWaiting) ApplyDue(clock_);
    Schedule(event);
  }
  int done = 0;
  while (done < frames) {
    ApplyDue(clock_ + static_cast<std::uint64_t>(done));
    // Mix up to the next waiting event's frame, or to the buffer's end.
    int end = frames;
    if (waiting_count_ > 0 && waiting_[0].at - clock_ < static_cast<std::uint64_t>(frames))
      end = static_cast<int>(waiting_[0].at - clock_);
    MixSegment(out + 2 * static_cast<std::size_t>(done), end - done);
    done = end;
  }
  clock_ += static_cast<std::uint64_t>(frames);
  published_clock_.store(clock_, std::memory_order_release);
}

void TSoundMixer::MixSegment(float* out, int frames) {
  std::fill(out, out + 2 * static_cast<std::size_t>(frames), 0.0f);
  for (int v = 0; v < voice_count_;) {
    TVoice& voice = voices_[v];
    const int count = std::min(frames, voice.length - voice.position);
    const float* in = voice.samples + voice.position;
    for (int i = 0; i < count; ++i) {
      out[2 * i] += in[i] * voice.left;
      out[2 * i + 1] += in[i] * voice.right;
    }
    voice.position += count;
    if (voice.position >= voice.length)
      voices_[v] = voices_[--voice_count_];
    else
      ++v;
  }
  engine_.Mix(out, frames);

  if (master_ == 0.0f && master_target_ == 0.0f) {
    std::fill(out, out + 2 * static_cast<std::size_t>(frames), 0.0f);
    return;
  }
  for (int i = 0; i < frames; ++i) {
    if (master_ != master_target_)
      master_ = master_ < master_target_ ? std::min(master_target_, master_ + master_step_)
                                         : std::max(master_target_, master_ - master_step_);
    float left = out[2 * i] * master_, right = out[2 * i + 1] * master_;
    // The limiter: the envelope jumps to any higher peak at once and falls back slowly; while
    // it is above the limit, both channels are scaled by limit / envelope.
    envelope_ = std::max({std::fabs(left), std::fabs(right), envelope_ * release_});
    if (envelope_ < 1e-9f) envelope_ = 0.0f;  // no denormals after long silence
    if (envelope_ > kLimit) {
      const float g = kLimit / envelope_;
      left = std::clamp(left * g, -kLimit, kLimit);  // the clamp only catches rounding
      right = std::clamp(right * g, -kLimit, kLimit);
    }
    out[2 * i] = left;
    out[2 * i + 1] = right;
  }
}

}  // namespace quellrun
