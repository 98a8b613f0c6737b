// SPDX-License-Identifier: GPL-3.0-or-later
// qt_app_events.cpp -- Qt's clock, zero-interval idle timer and application-state notices.
#include "platform/qt/qt_app_events.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <algorithm>
#include <chrono>

namespace quellrun {

std::uint32_t TQtClock::Milliseconds() {
  // The standard leaves steady_clock's epoch unspecified, so only differences between readings
  // carry meaning.
  const auto since_start = std::chrono::steady_clock::now().time_since_epoch();
  // Cut to 32 bits, the value wraps about every 49.7 days (2^32 ms), so readings should be
  // compared by unsigned difference.
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(since_start).count());
}

TQtIdleHook::TQtIdleHook(QObject* parent) : QObject(parent) {
  timer_.setInterval(0);
  connect(&timer_, &QTimer::timeout, this, &TQtIdleHook::RunIdle);
}

// Removes the application-wide filter if a wait is under way, so none is left pointing at a
// destroyed object.
TQtIdleHook::~TQtIdleHook() { WaitForEvent(false); }

// Any owner may take the slot, replacing the current handler; with an empty handler the timer is
// not started, and a running one stops itself at its next firing.
void TQtIdleHook::SetIdleHandler(const void* owner, THandler handler) {
  owner_ = owner;
  handler_ = std::move(handler);
  WaitForEvent(false);
  if (handler_) timer_.start();
}

void TQtIdleHook::ClearIdleHandler(const void* owner) {
  // Only the current owner can clear the slot; an owner that was already replaced has no effect.
  if (owner != owner_) return;
  owner_ = nullptr;
  handler_ = nullptr;
  timer_.stop();
  WaitForEvent(false);
}

void TQtIdleHook::RunIdle() {
  if (!handler_) {
    timer_.stop();
    return;
  }
  // The handler may replace or clear the slot while it runs; call a copy.
  THandler handler = handler_;
  const bool done = handler();
  // Waits only if a handler is still set and the timer still runs, so a handler that cleared the
  // slot during its call does not leave a filter installed.
  if (done && handler_ && timer_.isActive()) {
    timer_.stop();
    WaitForEvent(true);
  }
}

void TQtIdleHook::WaitForEvent(bool waiting) {
  if (waiting == waiting_ || QCoreApplication::instance() == nullptr) return;
  waiting_ = waiting;
  if (waiting)
    QCoreApplication::instance()->installEventFilter(this);
  else
    QCoreApplication::instance()->removeEventFilter(this);
}

// Timer events never end the wait, so timers firing on their own do not wake the idle handler.
bool TQtIdleHook::eventFilter(QObject* watched, QEvent* event) {
  // Any event ends the wait: the next empty queue calls the handler again.
  if (waiting_ && handler_ && event->type() != QEvent::Timer) {
    WaitForEvent(false);
    timer_.start();
  }
  // The base filter lets the event go on to its receiver.
  return QObject::eventFilter(watched, event);
}

TQtActivation::TQtActivation(QObject* parent)
    : QObject(parent), active_(QGuiApplication::applicationState() == Qt::ApplicationActive) {
  connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
          &TQtActivation::StateChanged);
}

bool TQtActivation::IsApplicationActive() const { return active_; }

void TQtActivation::AddActivationListener(TActivationListener* listener) {
  listeners_.Add(listener);
}

void TQtActivation::RemoveActivationListener(TActivationListener* listener) {
  listeners_.Remove(listener);
}

void TQtActivation::StateChanged(Qt::ApplicationState state) {
  const bool active = state == Qt::ApplicationActive;
  // Only a change between active and not active notifies; e.g. going from Inactive to Suspended
  // notifies nobody.
  if (active == active_) return;
  active_ = active;
  listeners_.Notify(active);
}

}  // namespace quellrun
