// SPDX-License-Identifier: GPL-3.0-or-later
// qt_cursor.h -- the mouse cursor's position over a Qt window.
#pragma once
#include <QPointer>
#include <QWidget>

#include "engine/platform/cursor_source.h"

namespace quellrun {

// The cursor in the window's client pixels (logical pixels, as the window's size is
// given), read from the window system on every call; none while it is outside the window
// (over another window, a window's frame or another screen), so a game in a window does
// not scroll while the player works elsewhere.
class TQtCursor : public TCursorSource {
 public:
  explicit TQtCursor(QWidget* window) : window_(window) {}
  std::optional<TPoint> CursorPos() override;

 private:
  QPointer<QWidget> window_;
};

}  // namespace quellrun
