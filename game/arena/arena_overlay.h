// SPDX-License-Identifier: GPL-3.0-or-later
// arena_overlay.h -- what a shared arena draws over the frame: the score table in the
// players' colours (highest first, with the round and the target), the countdown, each
// round's result, the match's winner with the final table, and the lost connection. Laid out
// for a surface of a given size; drawn by the platform's text painter.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/platform/text_painter.h"
#include "game/arena/arena_side.h"

namespace quellrun {

class TCustomDXImageList;

// A player's colour as its trail shows it.
TColor PlayerColour(const TCustomDXImageList& main, std::uint8_t player);

// The overlay of `side` at `nowMs` on a surface of width x height. `main` gives the players'
// colours; `text` measures names.
std::vector<TOverlayItem> ArenaOverlay(const TArenaSide& side, std::uint32_t nowMs, std::int32_t width,
                                       std::int32_t height, const TCustomDXImageList& main, TTextPainter& text);

}  // namespace quellrun
