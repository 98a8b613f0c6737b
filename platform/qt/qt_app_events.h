// SPDX-License-Identifier: GPL-3.0-or-later
// qt_app_events.h -- the millisecond clock, idle slot and activation notices on Qt.
#pragma once
#include <QObject>
#include <QTimer>
#include <vector>

#include "engine/platform/app_events.h"

namespace quellrun {

// Milliseconds of the monotonic clock (time since system start on Linux), cut to 32 bits.
class TQtClock : public TClock {
 public:
  std::uint32_t Milliseconds() override;
};

// The idle slot as a zero-interval timer: Qt fires it whenever the event queue has been
// emptied. A handler that reports its work done is left alone until the next event
// arrives, as an application waiting for messages would.
class TQtIdleHook : public QObject, public TIdleHook {
  Q_OBJECT
 public:
  explicit TQtIdleHook(QObject* parent = nullptr);
  ~TQtIdleHook() override;
  void SetIdleHandler(const void* owner, THandler handler) override;
  void ClearIdleHandler(const void* owner) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void RunIdle();
  void WaitForEvent(bool waiting);

  QTimer timer_;
  const void* owner_ = nullptr;
  THandler handler_;
  bool waiting_ = false;
};

// Activation from QGuiApplication's application state: active while one of the
// application's windows has the focus.
class TQtActivation : public QObject, public TActivationSource {
  Q_OBJECT
 public:
  explicit TQtActivation(QObject* parent = nullptr);
  bool IsApplicationActive() const override;
  void AddActivationListener(TActivationListener* listener) override;
  void RemoveActivationListener(TActivationListener* listener) override;

 private:
  void StateChanged(Qt::ApplicationState state);

  bool active_;
  TActivationListeners listeners_;
};

}  // namespace quellrun
