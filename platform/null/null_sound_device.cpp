// SPDX-License-Identifier: GPL-3.0-or-later
// null_sound_device.cpp -- the hand-pulled audio output of the tests.
#include "platform/null/null_sound_device.h"

#include <algorithm>
#include <chrono>

namespace quellrun {

std::optional<TSoundFormat> TTestSoundDevice::Open(const TSoundFormat& wanted, TFill fill) {
  std::unique_lock lock(mutex_);
  // Recorded before the wait, so attempts that give up or are refused are still counted and seen.
  last_wanted_ = wanted;
  ++attempts_;
  // The wait releases the mutex so Release can get in from the test's thread; the predicate also
  // covers a Release that came before the wait began.
  if (!released_.wait_for(lock, std::chrono::seconds(10), [this] { return !held_; })) {
    gave_up_ = true;
    return std::nullopt;
  }
  // An output that is already open is not opened again, and the earlier opening keeps its fill.
  if (refuse_ || open_) return std::nullopt;
  open_ = true;
  // A fresh opening starts stopped and not lost, whatever the previous one left behind.
  started_ = lost_ = false;
  fill_ = std::move(fill);
  ++opens_;
  return offer_.value_or(wanted);
}

void TTestSoundDevice::Start() {
  std::lock_guard lock(mutex_);
  if (open_) started_ = true;
}

void TTestSoundDevice::Close() {
  std::lock_guard lock(mutex_);
  // Closing an output that is not open does nothing and is not counted.
  if (!open_) return;
  open_ = started_ = lost_ = false;
  fill_ = nullptr;
  ++closes_;
}

bool TTestSoundDevice::Lost() {
  std::lock_guard lock(mutex_);
  return open_ && lost_;
}

void TTestSoundDevice::SetRefuse(bool refuse) {
  std::lock_guard lock(mutex_);
  refuse_ = refuse;
}

void TTestSoundDevice::SetOffer(std::optional<TSoundFormat> format) {
  std::lock_guard lock(mutex_);
  offer_ = format;
}

void TTestSoundDevice::Hold() {
  std::lock_guard lock(mutex_);
  held_ = true;
}

void TTestSoundDevice::Release() {
  {
    std::lock_guard lock(mutex_);
    held_ = false;
  }
  // Notified after the lock is let go, so the woken Open can take the mutex at once.
  released_.notify_all();
}

bool TTestSoundDevice::GaveUpWaiting() const {
  std::lock_guard lock(mutex_);
  return gave_up_;
}

bool TTestSoundDevice::Pull(float* out, int frames) {
  std::lock_guard lock(mutex_);
  // The fill runs with the mutex held, so it must not call back into this device; std::mutex is
  // not recursive.
  if (open_ && started_ && !lost_ && fill_) {
    fill_(out, frames);
    return true;
  }
  // Two floats a frame: 256 frames give 512 zeros.
  std::fill(out, out + 2 * static_cast<std::size_t>(frames), 0.0f);
  return false;
}

std::vector<float> TTestSoundDevice::Pull(int frames) {
  std::vector<float> out(2 * static_cast<std::size_t>(frames));
  Pull(out.data(), frames);
  return out;
}

void TTestSoundDevice::Disappear() {
  std::lock_guard lock(mutex_);
  if (open_) lost_ = true;
}

bool TTestSoundDevice::IsOpen() const {
  std::lock_guard lock(mutex_);
  return open_;
}

bool TTestSoundDevice::Started() const {
  std::lock_guard lock(mutex_);
  return started_;
}

int TTestSoundDevice::Attempts() const {
  std::lock_guard lock(mutex_);
  return attempts_;
}

int TTestSoundDevice::Opens() const {
  std::lock_guard lock(mutex_);
  return opens_;
}

int TTestSoundDevice::Closes() const {
  std::lock_guard lock(mutex_);
  return closes_;
}

std::optional<TSoundFormat> TTestSoundDevice::LastWanted() const {
  std::lock_guard lock(mutex_);
  return last_wanted_;
}

}  // namespace quellrun
