// SPDX-License-Identifier: GPL-3.0-or-later
// tiny_font.h -- a 5 x 7 pixel font for the contact sheet's captions (upper case, digits).
#pragma once
#include <string_view>

#include "tools/artgen/raster.h"

namespace quellrun::artgen {

// Draws `text` with its top-left corner at (x, y), each font pixel `scale` pixels wide;
// lower-case letters are shown as upper case, unknown characters as blanks.
void DrawText(TRaster& target, int x, int y, std::string_view text, TRgba colour, int scale);
int TextWidth(std::string_view text, int scale);

}  // namespace quellrun::artgen
