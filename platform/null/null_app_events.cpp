// SPDX-License-Identifier: GPL-3.0-or-later
// null_app_events.cpp -- the hand-driven idle slot and activation notices of the tests.
#include "platform/null/null_app_events.h"

#include <algorithm>

namespace quellrun {

void TTestIdleHook::SetIdleHandler(const void* owner, THandler handler) {
  owner_ = owner;
  handler_ = std::move(handler);
}

void TTestIdleHook::ClearIdleHandler(const void* owner) {
  if (owner != owner_) return;
  owner_ = nullptr;
  handler_ = nullptr;
}

bool TTestIdleHook::RunIdle() {
  if (!handler_) return true;
  // The handler may empty or refill the slot while it runs; call a copy.
  THandler handler = handler_;
  return handler();
}

void TTestActivation::AddActivationListener(TActivationListener* listener) {
  listeners_.Add(listener);
}

void TTestActivation::RemoveActivationListener(TActivationListener* listener) {
  listeners_.Remove(listener);
}

void TTestActivation::SetActive(bool active) {
  if (active == active_) return;
  active_ = active;
  listeners_.Notify(active);
}

}  // namespace quellrun
