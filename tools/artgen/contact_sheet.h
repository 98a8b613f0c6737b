// SPDX-License-Identifier: GPL-3.0-or-later
// contact_sheet.h -- one PNG-ready sheet that shows every picture pattern for review.
#pragma once
#include <vector>

#include "tools/artgen/artwork.h"

namespace quellrun::artgen {

// Every pattern of both image lists enlarged, on black and on a checkerboard, as the game
// shows it (pixels reduced to 16-bit 5-6-5, transparent colour keyed out in that format);
// the vehicle at several headings, joined wall blocks, the colour icons, and a game-sized
// scene at 1:1.
TRaster RenderContactSheet(const TArtCatalogue& art, const std::vector<TRaster>& icons);

}  // namespace quellrun::artgen
