// SPDX-License-Identifier: GPL-3.0-or-later
// application.h -- the Qt application object; its event delivery is the last guard that
// keeps an exception from crossing the event loop.
#pragma once
#include <QApplication>

namespace quellrun {

class TApplication : public QApplication {
 public:
  TApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace quellrun
