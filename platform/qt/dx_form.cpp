// SPDX-License-Identifier: GPL-3.0-or-later
// dx_form.cpp -- game windows with their own taskbar entry that minimise on command.
#include "platform/qt/dx_form.h"

#include <QEvent>
#include <QWindow>

namespace quellrun {

namespace {
int live_forms = 0;
}  // namespace

// A plain window: not a tool window or a dialog, which would have no taskbar entry.
TDXForm::TDXForm(QWidget* parent) : QWidget(parent, Qt::Window) { ++live_forms; }

TDXForm::~TDXForm() { --live_forms; }

int TDXForm::LiveCount() { return live_forms; }

void TDXForm::StandAlone() {
  // Window managers leave transient windows out of the taskbar: the form has no
  // transient parent, whatever its owner.
  if (QWindow* w = windowHandle(); w != nullptr && w->transientParent() != nullptr)
    w->setTransientParent(nullptr);
}

void TDXForm::showEvent(QShowEvent* event) {
  StandAlone();
  QWidget::showEvent(event);
}

void TDXForm::MinimizeCommand() {
  showMinimized();
  setWindowState(windowState() | Qt::WindowMinimized);
}

void TDXForm::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange) return;
  // Minimised by the window manager (its minimise command): keep the window's own state
  // in step, as the full-screen display leaves the screen only on a real minimise.
  if (windowHandle() != nullptr && windowHandle()->windowState() == Qt::WindowMinimized &&
      !(windowState() & Qt::WindowMinimized))
    setWindowState(windowState() | Qt::WindowMinimized);
}

}  // namespace quellrun
