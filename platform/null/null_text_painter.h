// SPDX-License-Identifier: GPL-3.0-or-later
// null_text_painter.h -- a text painter that draws nothing and records what it was asked to
// draw, for tests.
#pragma once
#include <vector>

#include "engine/platform/text_painter.h"

namespace quellrun {

class TTestTextPainter : public TTextPainter {
 public:
  bool Draw(TDirectDrawSurface&, std::span<const TOverlayItem> items) override {
    Drawn.assign(items.begin(), items.end());
    ++Draws;
    return true;
  }
  // Every character counts as six tenths of the size (a fixed-width stand-in).
  std::int32_t TextWidth(const std::string& text, std::int32_t pixelSize, bool) override {
    return static_cast<std::int32_t>(text.size()) * pixelSize * 6 / 10;
  }

  std::vector<TOverlayItem> Drawn;  // the items of the last Draw
  int Draws = 0;
};

}  // namespace quellrun
