// SPDX-License-Identifier: GPL-3.0-or-later
// application.cpp -- application set-up and guarded event delivery.
#include "app/program/application.h"

#include "app/program/error_reporter.h"

namespace quellrun {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  // The name only: a display name would be appended to every window caption (" — Quellrun").
  setApplicationName(QStringLiteral("Quellrun"));
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  bool handled = false;
  Guarded([&] { handled = QApplication::notify(receiver, event); });
  return handled;
}

}  // namespace quellrun
