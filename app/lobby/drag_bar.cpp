// SPDX-License-Identifier: GPL-3.0-or-later
// drag_bar.cpp -- moving a borderless window by its caption strip.
#include "app/lobby/drag_bar.h"

#include <QMouseEvent>
#include <QWindow>

namespace quellrun {

TDragBar::TDragBar(QWidget* parent) : QLabel(parent) {}

void TDragBar::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QLabel::mousePressEvent(e);
  // A window manager moves the window itself (and knows about screen edges); without
  // one, or where it refuses, the window follows the cursor.
  if (QWindow* handle = window()->windowHandle(); handle && handle->startSystemMove()) return;
  dragging_ = true;
  grab_ = e->globalPosition().toPoint() - window()->frameGeometry().topLeft();
}

void TDragBar::mouseMoveEvent(QMouseEvent* e) {
  if (!dragging_) return QLabel::mouseMoveEvent(e);
  window()->move(e->globalPosition().toPoint() - grab_);
}

void TDragBar::mouseReleaseEvent(QMouseEvent* e) {
  dragging_ = false;
  QLabel::mouseReleaseEvent(e);
}

}  // namespace quellrun
