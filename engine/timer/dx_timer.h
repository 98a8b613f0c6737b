// SPDX-License-Identifier: GPL-3.0-or-later
// dx_timer.h -- the frame timer: ticks from the application's idle processing with the
// milliseconds since the previous tick as the lag count.
#pragma once
#include <cstdint>
#include <functional>

#include "engine/platform/app_events.h"

namespace quellrun {

class TCustomDXTimer;

// OnTimer's event: the sender and the lag count (milliseconds since the previous tick,
// divided by IntervalDivisor, at least 1).
using TDXTimerEvent = std::function<void(TCustomDXTimer& sender, int lagCount)>;
using TTimerNotifyEvent = std::function<void(TCustomDXTimer& sender)>;

class TCustomDXTimer : public TActivationListener {
 public:
  // Hooks the application's activation notices for the timer's whole life. The timer is
  // created with ActiveOnly true, Enabled true and Interval 1000, and does not tick until
  // Loaded (or StartTicking) is called.
  TCustomDXTimer(TClock& clock, TIdleHook& idle, TActivationSource& activation);
  // Stops ticking, then drops the activation hook.
  ~TCustomDXTimer() override;
  TCustomDXTimer(const TCustomDXTimer&) = delete;
  TCustomDXTimer& operator=(const TCustomDXTimer&) = delete;

  // End of loading the window description: starts ticking when Enabled.
  void Loaded();

  // Stops, then hooks the idle slot unless ActiveOnly holds and the application is
  // inactive; Running is true afterwards either way.
  void StartTicking();
  // Unhooks the idle slot if running; Running is false afterwards.
  void StopTicking();

  // The idle handler: ticks when at least Interval milliseconds have passed since
  // LastTick. Always answers false (idle work never finished), so the application keeps
  // calling it instead of waiting for events.
  bool IdleTick();

  bool ActiveOnly() const { return active_only_; }
  // While running, the new rule applies at once: the idle slot is hooked or unhooked to
  // match the application's current activation.
  void SetActiveOnly(bool value);
  bool Enabled() const { return enabled_; }
  // While loaded, switching Enabled starts or stops ticking.
  void SetEnabled(bool value);
  bool Running() const { return running_; }
  std::int32_t Interval() const { return interval_; }
  // Stores max(v, 0) in Interval and max(v, 1) in IntervalDivisor; nothing when v equals
  // the current Interval.
  void SetInterval(std::int32_t value);
  std::int32_t IntervalDivisor() const { return interval_divisor_; }
  std::uint32_t LastTick() const { return last_tick_; }

  TTimerNotifyEvent OnActivate;
  TTimerNotifyEvent OnDeactivate;
  TDXTimerEvent OnTimer;

  // Activation notices from the application (passed on to DoActivate/DoDeactivate and
  // then re-hooking or unhooking the idle slot when Running and ActiveOnly).
  void ApplicationActivated() override;
  void ApplicationDeactivated() override;

 protected:
  virtual void DoActivate();
  virtual void DoDeactivate();
  virtual void DoTimer(int lagCount);

 private:
  void HookIdle();
  void UnhookIdle();

  TClock& clock_;
  TIdleHook& idle_;
  TActivationSource& activation_;
  bool active_only_ = true;
  bool enabled_ = true;
  bool running_ = false;
  bool loaded_ = false;
  std::int32_t interval_ = 1000;
  std::int32_t interval_divisor_ = 1000;
  std::uint32_t last_tick_ = 0;
};

// The published timer the game window holds as DXTimer1.
class TDXTimer : public TCustomDXTimer {
 public:
  using TCustomDXTimer::TCustomDXTimer;
};

}  // namespace quellrun
