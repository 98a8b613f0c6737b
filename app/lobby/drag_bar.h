// SPDX-License-Identifier: GPL-3.0-or-later
// drag_bar.h -- the caption strip of a borderless window: dragging it moves the window.
#pragma once
#include <QLabel>
#include <QPoint>

namespace quellrun {

class TDragBar : public QLabel {
  Q_OBJECT
 public:
  explicit TDragBar(QWidget* parent = nullptr);

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  bool dragging_ = false;
  QPoint grab_;  // cursor position relative to the window's top-left corner
};

}  // namespace quellrun
