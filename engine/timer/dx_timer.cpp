// SPDX-License-Identifier: GPL-3.0-or-later
// dx_timer.cpp -- the frame timer's start/stop rules, idle tick and activation handling.
#include "engine/timer/dx_timer.h"

#include <limits>

namespace quellrun {

TCustomDXTimer::TCustomDXTimer(TClock& clock, TIdleHook& idle, TActivationSource& activation)
    : clock_(clock), idle_(idle), activation_(activation) {
  activation_.AddActivationListener(this);
}

TCustomDXTimer::~TCustomDXTimer() {
  StopTicking();
  activation_.RemoveActivationListener(this);
}

void TCustomDXTimer::Loaded() {
  loaded_ = true;
  if (enabled_) StartTicking();
}

// Stopping first drops any hook left from an earlier start, so a restart from SetActiveOnly
// decides anew whether to hook, with no stale handler left in the idle slot.
void TCustomDXTimer::StartTicking() {
  StopTicking();
  if (!active_only_ || activation_.IsApplicationActive()) HookIdle();
  // Set even when the application is inactive and nothing was hooked, so a later
  // ApplicationActivated hooks the idle slot.
  running_ = true;
}

void TCustomDXTimer::StopTicking() {
  if (running_) UnhookIdle();
  running_ = false;
}

void TCustomDXTimer::HookIdle() {
  // Resetting the last tick on every hook means time spent unhooked is never reported as lag.
  last_tick_ = clock_.Milliseconds();
  idle_.SetIdleHandler(this, [this] { return IdleTick(); });
}

void TCustomDXTimer::UnhookIdle() { idle_.ClearIdleHandler(this); }

bool TCustomDXTimer::IdleTick() {
  const std::uint32_t now = clock_.Milliseconds();
  // Unsigned subtraction stays right across the wrap of the millisecond counter: last 0xFFFFFFF0
  // and now 0x10 give 32.
  const std::uint32_t elapsed = now - last_tick_;
  if (elapsed < static_cast<std::uint32_t>(interval_)) return false;
  last_tick_ = now;
  // With Interval 16 and 40 ms elapsed the lag is 2. With Interval 0 every idle call ticks, the
  // divisor is 1, and an elapsed 0 is raised to a lag of 1.
  std::uint32_t lag = elapsed / static_cast<std::uint32_t>(interval_divisor_);
  if (lag < 1) lag = 1;
  // The event takes a signed count; a lag beyond its range (weeks without a tick) is cut
  // to the largest count instead of turning negative.
  constexpr auto kMaxLag = static_cast<std::uint32_t>(std::numeric_limits<int>::max());
  DoTimer(static_cast<int>(lag > kMaxLag ? kMaxLag : lag));
  return false;
}

void TCustomDXTimer::SetActiveOnly(bool value) {
  if (value == active_only_) return;
  active_only_ = value;
  if (running_) StartTicking();
}

void TCustomDXTimer::SetEnabled(bool value) {
  if (value == enabled_) return;
  enabled_ = value;
  if (!loaded_) return;
  if (enabled_)
    StartTicking();
  else
    StopTicking();
}

void TCustomDXTimer::SetInterval(std::int32_t value) {
  if (value == interval_) return;
  interval_ = value < 0 ? 0 : value;
  // The divisor is at least 1, so the division in IdleTick never divides by zero.
  interval_divisor_ = value < 1 ? 1 : value;
}

void TCustomDXTimer::ApplicationActivated() {
  DoActivate();
  // Re-hooking resets the last tick, so the time spent inactive does not become one large lag.
  if (running_ && active_only_) HookIdle();
}

void TCustomDXTimer::ApplicationDeactivated() {
  DoDeactivate();
  if (running_ && active_only_) UnhookIdle();
}

void TCustomDXTimer::DoActivate() {
  if (OnActivate) OnActivate(*this);
}

void TCustomDXTimer::DoDeactivate() {
  if (OnDeactivate) OnDeactivate(*this);
}

void TCustomDXTimer::DoTimer(int lagCount) {
  if (OnTimer) OnTimer(*this, lagCount);
}

}  // namespace quellrun
