// SPDX-License-Identifier: GPL-3.0-or-later
// null_cursor.h -- a cursor the test puts where it wants, counting its reads.
#pragma once
#include <functional>

#include "engine/platform/cursor_source.h"

namespace quellrun {

class TTestCursor : public TCursorSource {
 public:
  std::optional<TPoint> CursorPos() override {
    ++Reads;
    if (OnRead) OnRead();
    return Position;
  }

  std::optional<TPoint> Position;  // none: the platform cannot tell
  int Reads = 0;
  std::function<void()> OnRead;    // called on every read (tests record the order)
};

}  // namespace quellrun
