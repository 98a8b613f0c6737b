// application.cpp -- application set-up and guarded event delivery.
#include "app/application.h"

#include "app/error_reporter.h"

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  // The name only: a display name would be appended to every window caption (" — Quellrun").
  setApplicationName(QStringLiteral("Quellrun"));
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  bool handled = false;
  Guarded([&] { handled = QApplication::notify(receiver, event); });
  return handled;
}

#if defined(__SANITIZE_ADDRESS__)
// Sanitizer builds: the D-Bus library under Qt's X11 platform keeps a buffer it never frees
// when no desktop bus can be reached. It is not ours to free; the leak checker leaves it out.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
#endif
