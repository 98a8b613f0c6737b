// SPDX-License-Identifier: GPL-3.0-or-later
// message_box_watch.h -- answers the message box a test expects, whenever the code under
// test shows it (a modal box runs its own event loop, so the test cannot answer it inline).
#pragma once
#include <QApplication>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QTimer>

#include <functional>

// Looks for a visible message box every few milliseconds while the event loop runs. `seen`
// is given the box and answers true when it is done with it; the box is then accepted. After
// `patience` the box is accepted all the same, so a test cannot hang on it. The watch lives
// in the test's scope: its timer dies with it and never fires into a finished test.
class TMessageBoxWatch {
 public:
  explicit TMessageBoxWatch(std::function<bool(QMessageBox&)> seen, int patienceMs = 30000)
      : seen_(std::move(seen)), deadline_(patienceMs) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
    timer_.start(5);
  }

  bool Answered() const { return answered_; }

 private:
  void Look() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(top);
      if (!box || !box->isVisible()) continue;
      timer_.stop();  // `seen` may run the event loop: no second look meanwhile
      if (!seen_(*box) && !deadline_.hasExpired()) {
        timer_.start();  // look again on the next beat
        return;
      }
      answered_ = true;
      box->accept();
      return;
    }
  }

  std::function<bool(QMessageBox&)> seen_;
  QDeadlineTimer deadline_;
  QTimer timer_;
  bool answered_ = false;
};
