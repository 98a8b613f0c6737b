// SPDX-License-Identifier: GPL-3.0-or-later
// dx_form.h -- the window behaviour of full-screen game windows: a taskbar entry of their
// own and minimising on the minimise command.
#pragma once
#include <QWidget>

namespace quellrun {

// A top-level window that always stands in the taskbar by itself (it is never a transient
// of another window, even when it has a parent widget) and that really minimises when asked.
class TDXForm : public QWidget {
  Q_OBJECT
 public:
  explicit TDXForm(QWidget* parent = nullptr);
  ~TDXForm() override;

  // The number of TDXForm windows alive.
  static int LiveCount();

  // The window system's minimise command: the default handling (asking the window
  // manager to iconify), then the window's own state is set to minimised, so a full-screen
  // window does not stay on top of the desktop.
  void MinimizeCommand();

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void StandAlone();
};

}  // namespace quellrun
