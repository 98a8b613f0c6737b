// SPDX-License-Identifier: GPL-3.0-or-later
// text_painter.h -- what the engine cannot draw by itself: text in the platform's fonts (a
// player's name may be in any script) and translucent panels, drawn onto a surface. The
// platform layer implements it; a recording test double stands in for it in tests.
#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "engine/picture/draw_surface.h"
#include "engine/core/geometry.h"

namespace quellrun {

// One thing to draw, in surface pixels.
struct TOverlayItem {
  enum class TKind { Panel, Text };
  enum class TAlign { Left, Centre };
  TKind Kind = TKind::Text;
  TRect Box{};            // a panel fills it; text is placed in it, vertically centred
  TColor Colour = 0;      // colour value (red in the low byte)
  std::uint8_t Opacity = 255;  // panels: 0 clear .. 255 solid
  std::string Text;       // UTF-8, always drawn as plain text
  std::int32_t PixelSize = 16;
  TAlign Align = TAlign::Left;
  bool Bold = false;
  bool Struck = false;    // a line through the text
  bool operator==(const TOverlayItem&) const = default;
};

class TTextPainter {
 public:
  virtual ~TTextPainter() = default;
  // Draws the items in order onto `target`, which must not be locked; false when the
  // surface could not be drawn on (lost, locked, or of a format the platform cannot draw).
  virtual bool Draw(TDirectDrawSurface& target, std::span<const TOverlayItem> items) = 0;
  // The width in pixels `text` takes at `pixelSize`.
  virtual std::int32_t TextWidth(const std::string& text, std::int32_t pixelSize, bool bold) = 0;
};

}  // namespace quellrun
