// SPDX-License-Identifier: GPL-3.0-or-later
// app_events.h -- what the frame timer and the input need of the application: a millisecond
// clock, the application's idle slot and its activation notices. The platform layer
// implements them (Qt for the program, a scripted null backend for tests).
#pragma once
#include <cstdint>
#include <algorithm>
#include <functional>
#include <vector>

namespace quellrun {

// The millisecond clock: milliseconds since some fixed point (system start on the real
// platform), 32 bits, wrapping. Differences are taken as unsigned 32-bit subtractions.
class TClock {
 public:
  virtual ~TClock() = default;
  virtual std::uint32_t Milliseconds() = 0;
};

// The application's one idle slot. The handler runs whenever the application's event queue
// is empty; it answers true when its idle work is done (the application may then wait for
// the next event) and false to be called again as soon as the queue is empty once more.
class TIdleHook {
 public:
  using THandler = std::function<bool()>;
  virtual ~TIdleHook() = default;
  // Installs the handler for `owner`, replacing whatever handler held the slot.
  virtual void SetIdleHandler(const void* owner, THandler handler) = 0;
  // Empties the slot, but only while it still holds `owner`'s handler: a handler that was
  // replaced by another owner's is already gone and the other owner's stays.
  virtual void ClearIdleHandler(const void* owner) = 0;
};

// Receives the application's activation changes.
class TActivationListener {
 public:
  virtual ~TActivationListener() = default;
  virtual void ApplicationActivated() = 0;
  virtual void ApplicationDeactivated() = 0;
};

// The application's activation state (one of its windows has the keyboard focus) and the
// notices of its changes. Listeners are told in registration order.
class TActivationSource {
 public:
  virtual ~TActivationSource() = default;
  virtual bool IsApplicationActive() const = 0;
  virtual void AddActivationListener(TActivationListener* listener) = 0;
  virtual void RemoveActivationListener(TActivationListener* listener) = 0;
};

// The listener list that activation sources share: registration order, and safe against a
// listener that unregisters itself (or another) while being told.
class TActivationListeners {
 public:
  void Add(TActivationListener* listener) { listeners_.push_back(listener); }
  void Remove(TActivationListener* listener) { std::erase(listeners_, listener); }
  std::size_t Count() const { return listeners_.size(); }

  void Notify(bool active) const {
    const auto listeners = listeners_;
    for (TActivationListener* l : listeners) {
      if (std::find(listeners_.begin(), listeners_.end(), l) == listeners_.end()) continue;
      if (active)
        l->ApplicationActivated();
      else
        l->ApplicationDeactivated();
    }
  }

 private:
  std::vector<TActivationListener*> listeners_;
};

}  // namespace quellrun
