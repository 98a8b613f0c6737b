// SPDX-License-Identifier: GPL-3.0-or-later
// qt_text_painter.h -- text and panels drawn onto an engine surface with Qt's painter, which
// works on the surface's own pixels in place (5-6-5, 5-5-5, 8-8-8 at 24 and 32 bits).
#pragma once
#include "engine/platform/text_painter.h"

namespace quellrun {

class TQtTextPainter : public TTextPainter {
 public:
  bool Draw(TDirectDrawSurface& target, std::span<const TOverlayItem> items) override;
  std::int32_t TextWidth(const std::string& text, std::int32_t pixelSize, bool bold) override;
};

}  // namespace quellrun
