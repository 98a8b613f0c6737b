// SPDX-License-Identifier: GPL-3.0-or-later
// artwork.h -- the built-in pictures and the lobby's colour icons, drawn procedurally.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/artgen/raster.h"

namespace quellrun::artgen {

// One picture of an image list with the properties it is stored with.
struct TPictureArt {
  std::string name;
  TRaster pixels;        // alpha ignored
  int bitCount = 24;     // 24, or 32 for the explosion (stored with channel masks)
  int patternWidth = 0;  // 0: whole picture
  int patternHeight = 0;
  bool transparent = true;
  TRgba transparentColour{0, 0, 0, 255};
};

struct TArtCatalogue {
  std::vector<TPictureArt> main;  // Gero1, Line0..Line7, Boom
  std::vector<TPictureArt> wall;  // Floor, 1..32
};

// The eight player colours of the lobby, in colour-index order.
extern const std::array<TRgba, 8> kPlayerColours;

TArtCatalogue DrawCatalogue();

// The lobby's 12 x 12 colour icons with alpha: 0..7 player colours, 8 the sector ball,
// 9 a spare (a silver ball).
std::vector<TRaster> DrawColourIcons();

// The program's icon (the vehicle with its trail, transparent around), at the sizes desktops
// look for.
extern const std::array<int, 7> kAppIconSizes;
TRaster DrawAppIcon(int size);

// The colour as the game's 16-bit display holds it (the engine's one conversion rule).
std::uint32_t To565(TRgba c);

}  // namespace quellrun::artgen
