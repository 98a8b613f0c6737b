// application.cpp -- application set-up and guarded event delivery.
#include "app/application.h"

#include "app/error_reporter.h"

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QStringLiteral("Quellrun"));
  setApplicationDisplayName(QStringLiteral("Quellrun"));
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  bool handled = false;
  Guarded([&] { handled = QApplication::notify(receiver, event); });
  return handled;
}
