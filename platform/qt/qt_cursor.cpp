// SPDX-License-Identifier: GPL-3.0-or-later
// qt_cursor.cpp -- the cursor position from QCursor, mapped into the window.
#include "platform/qt/qt_cursor.h"

#include <QCursor>

namespace quellrun {

std::optional<TPoint> TQtCursor::CursorPos() {
  if (!window_) return std::nullopt;
  const QPoint p = window_->mapFromGlobal(QCursor::pos(window_->screen()));
  if (!window_->rect().contains(p)) return std::nullopt;
  return TPoint{p.x(), p.y()};
}

}  // namespace quellrun
