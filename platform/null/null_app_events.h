// SPDX-License-Identifier: GPL-3.0-or-later
// null_app_events.h -- a clock, an idle slot and activation notices that tests drive by hand.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/platform/app_events.h"

namespace quellrun {

// A clock that stands still until the test moves it.
class TTestClock : public TClock {
 public:
  std::uint32_t Milliseconds() override { return now_; }
  void Set(std::uint32_t ms) { now_ = ms; }
  void Advance(std::uint32_t ms) { now_ += ms; }

 private:
  std::uint32_t now_ = 0;
};

// The idle slot; RunIdle plays one idle pass of the application.
class TTestIdleHook : public TIdleHook {
 public:
  void SetIdleHandler(const void* owner, THandler handler) override;
  void ClearIdleHandler(const void* owner) override;
  bool Hooked() const { return static_cast<bool>(handler_); }
  const void* Owner() const { return owner_; }
  // Calls the handler if one is installed; answers its result, or true (nothing to do)
  // when the slot is empty.
  bool RunIdle();

 private:
  const void* owner_ = nullptr;
  THandler handler_;
};

// Activation that the test switches; listeners hear each change.
class TTestActivation : public TActivationSource {
 public:
  explicit TTestActivation(bool active = true) : active_(active) {}
  bool IsApplicationActive() const override { return active_; }
  void AddActivationListener(TActivationListener* listener) override;
  void RemoveActivationListener(TActivationListener* listener) override;
  // Changes the state and tells every listener; nothing when the state is unchanged.
  void SetActive(bool active);
  std::size_t ListenerCount() const { return listeners_.Count(); }

 private:
  bool active_;
  TActivationListeners listeners_;
};

}  // namespace quellrun
