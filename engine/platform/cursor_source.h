// SPDX-License-Identifier: GPL-3.0-or-later
// cursor_source.h -- what the frame loop needs of the platform's mouse: where the cursor is.
#pragma once
#include <optional>

#include "engine/core/geometry.h"

namespace quellrun {

// The mouse cursor's position in the pixels of the game window's client area (which
// covers the whole screen in full-screen mode), read afresh on every call. None when the
// cursor is outside that area or the platform cannot tell.
class TCursorSource {
 public:
  virtual ~TCursorSource() = default;
  virtual std::optional<TPoint> CursorPos() = 0;
};

}  // namespace quellrun
