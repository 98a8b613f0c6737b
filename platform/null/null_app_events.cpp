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
  listeners_.push_back(listener);
}

void TTestActivation::RemoveActivationListener(TActivationListener* listener) {
  std::erase(listeners_, listener);
}

void TTestActivation::SetActive(bool active) {
  if (active == active_) return;
  active_ = active;
  // A listener may unregister while being told; walk a copy.
  const auto listeners = listeners_;
  for (TActivationListener* l : listeners) {
    if (std::find(listeners_.begin(), listeners_.end(), l) == listeners_.end()) continue;
    if (active)
      l->ApplicationActivated();
    else
      l->ApplicationDeactivated();
  }
}

}  // namespace quellrun
