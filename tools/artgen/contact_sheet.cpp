// SPDX-License-Identifier: GPL-3.0-or-later
// contact_sheet.cpp -- lays out the review sheet: patterns, rotations, joins, icons, a scene.
#include "tools/artgen/contact_sheet.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "tools/common/wall_joins.h"
#include "tools/artgen/tiny_font.h"
#include "game/rules.h"

namespace quellrun::artgen {

namespace {

// Sheet width in pixels; every heading rule and full-width box is inset 16 pixels from each side
// of it.
constexpr int kSheetWidth = 1400;
constexpr TRgba kSheetBack{30, 31, 36, 255};
constexpr TRgba kCaption{225, 225, 230, 255};
constexpr TRgba kHeading{255, 176, 64, 255};
constexpr TRgba kBlackBg{0, 0, 0, 255};

// The pixel as the 16-bit game display shows it, or nothing when the key removes it.
bool GameView(const TPictureArt& art, TRgba p, TRgba& out) {
  const std::uint32_t v = To565(p);
  if (art.transparent && v == To565(art.transparentColour)) return false;
  const unsigned r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
  out = {static_cast<std::uint8_t>((r << 3) | (r >> 2)), static_cast<std::uint8_t>((g << 2) | (g >> 4)),
         static_cast<std::uint8_t>((b << 3) | (b >> 2)), 255};
  return true;
}

// Alternating 8 x 8 squares of two greys, so keyed-out pixels show through as a pattern rather
// than as plain black.
TRgba Checker(int x, int y) {
  return ((x / 8 + y / 8) % 2 == 0) ? TRgba{92, 92, 100, 255} : TRgba{150, 150, 160, 255};
}

// Clips each pixel to the canvas, so rectangles may overhang any edge.
void FillRect(TRaster& c, int x, int y, int w, int h, TRgba colour) {
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i)
      if (c.Inside(i, j)) c.At(i, j) = colour;
}

enum class TBack { Black, Checker, None };

// Draws the rectangle (sx, sy, w, h) of a picture enlarged `scale` times at (x, y).
void DrawPart(TRaster& c, const TPictureArt& art, int sx, int sy, int w, int h, int x, int y, int scale,
              TBack back) {
  for (int j = 0; j < h * scale; ++j)
    for (int i = 0; i < w * scale; ++i) {
      const int px = x + i, py = y + j;
      if (!c.Inside(px, py)) continue;
      if (back == TBack::Black) c.At(px, py) = kBlackBg;
      else if (back == TBack::Checker) c.At(px, py) = Checker(i, j);
      TRgba v;
      if (GameView(art, art.pixels.At(sx + i / scale, sy + j / scale), v)) c.At(px, py) = v;
    }
}

// A zero pattern size means the whole picture is one pattern. Patterns are numbered left to right
// and then row by row; for Boom, 2084 / 111 gives 18 across, so pattern 5 starts at x 555 and the
// 86 leftover columns are never reachable.
void DrawPattern(TRaster& c, const TPictureArt& art, int index, int x, int y, int scale, TBack back) {
  const int pw = art.patternWidth > 0 ? art.patternWidth : art.pixels.Width();
  const int ph = art.patternHeight > 0 ? art.patternHeight : art.pixels.Height();
  const int across = art.pixels.Width() / pw;
  DrawPart(c, art, (index % across) * pw, (index / across) * ph, pw, ph, x, y, scale, back);
}

// Nearest-neighbour rotation about the picture's centre, clockwise for a growing angle
// (256 steps per turn), as the game turns its vehicle.
void DrawRotated(TRaster& c, const TPictureArt& art, int cx, int cy, int angle, int scale) {
  const double a = angle * 2.0 * 3.14159265358979 / 256.0, ca = std::cos(a), sa = std::sin(a);
  const int w = art.pixels.Width(), h = art.pixels.Height();
  const int reach = static_cast<int>(std::ceil(std::sqrt(w * w + h * h) / 2.0)) + 1;
  for (int dy = -reach; dy <= reach; ++dy)
    for (int dx = -reach; dx <= reach; ++dx) {
      const double u = dx * ca + dy * sa + w / 2.0, v = -dx * sa + dy * ca + h / 2.0;
      const int iu = static_cast<int>(std::floor(u)), iv = static_cast<int>(std::floor(v));
      if (iu < 0 || iv < 0 || iu >= w || iv >= h) continue;
      TRgba p;
      if (!GameView(art, art.pixels.At(iu, iv), p)) continue;
      FillRect(c, cx + dx * scale, cy + dy * scale, scale, scale, p);
    }
}

// Returns the first picture with the exact name, or nullptr when none matches.
const TPictureArt* FindArt(const std::vector<TPictureArt>& list, std::string_view name) {
  for (const auto& a : list)
    if (a.name == name) return &a;
  return nullptr;
}

// A small block plan: '#' brick, '%' stone, anything else empty.
void DrawBlocks(TRaster& c, const TArtCatalogue& art, const std::vector<std::string>& plan, int x, int y,
                int scale, TBack back) {
  const int rows = static_cast<int>(plan.size());
  for (int r = 0; r < rows; ++r)
    for (int col = 0; col < static_cast<int>(plan[r].size()); ++col) {
      const char ch = plan[r][col];
      const int tx = x + col * 32 * scale, ty = y + r * 32 * scale;
      if (back == TBack::Black) FillRect(c, tx, ty, 32 * scale, 32 * scale, kBlackBg);
      if (back == TBack::Checker)
        for (int j = 0; j < 32 * scale; ++j)
          for (int i = 0; i < 32 * scale; ++i)
            if (c.Inside(tx + i, ty + j)) c.At(tx + i, ty + j) = Checker(tx + i, ty + j);
      if (ch != '#' && ch != '%') continue;
      // Only the same character counts as a neighbour, so brick never joins stone, and cells
      // beyond a row's end or outside the plan count as empty.
      auto same = [&](int rr, int cc) {
        return rr >= 0 && rr < rows && cc >= 0 && cc < static_cast<int>(plan[rr].size()) && plan[rr][cc] == ch;
      };
      // The neighbours are passed in the order above, below, left, right; the result indexes the
      // wall list directly.
      const int n = quellrun::JoinedWallNumber(ch == '%' ? quellrun::TWallFamily::Stone : quellrun::TWallFamily::Brick,
                                               {same(r - 1, col), same(r + 1, col), same(r, col - 1), same(r, col + 1)});
      DrawPattern(c, art.wall[static_cast<std::size_t>(n)], 0, tx, ty, scale, TBack::None);
    }
}

// Draws the title and an underline 26 pixels below it, and returns where the section's content
// starts.
int Heading(TRaster& c, int y, const std::string& text) {
  DrawText(c, 16, y, text, kHeading, 3);
  FillRect(c, 16, y + 26, kSheetWidth - 32, 2, kHeading);
  return y + 40;
}

}  // namespace

TRaster RenderContactSheet(const TArtCatalogue& art, const std::vector<TRaster>& icons) {
  // Drawn on a 3000-pixel-tall canvas and cropped to the height actually used at the end.
  TRaster c(kSheetWidth, 3000, kSheetBack);
  int y = 16;
  DrawText(c, 16, y, "QUELLRUN BUILT-IN ARTWORK", kCaption, 4);
  y += 36;
  DrawText(c, 16, y, "AS THE GAME SHOWS IT: 16-BIT 5-6-5, TRANSPARENT COLOUR KEYED OUT. ON BLACK AND ON A CHECKERBOARD.",
           kCaption, 2);
  y += 32;

  // Main list: the vehicle.
  y = Heading(c, y, "MAIN - GERO1 40X38");
  const TPictureArt& gero = *FindArt(art.main, quellrun::kVehiclePicture);
  // The vehicle at 4x is 160 pixels wide, so the checker copy 176 pixels on leaves a gap; the
  // black box from x 368 holds the rotations.
  DrawPattern(c, gero, 0, 16, y, 4, TBack::Black);
  DrawPattern(c, gero, 0, 16 + 176, y, 4, TBack::Checker);
  FillRect(c, 368, y, kSheetWidth - 384, 152, kBlackBg);
  // Sixteen headings a sixteenth of a turn apart, in two rows of eight, each centred in a 122 x 76
  // cell.
  for (int k = 0; k < 16; ++k) {
    const int cx = 368 + 60 + (k % 8) * 122, cy = y + 38 + (k / 8) * 76;
    DrawRotated(c, gero, cx, cy, k * 16, 2);
  }
  y += 152 + 8;
  DrawText(c, 368, y, "HEADINGS 0, 16, 32 ... 240 OF 256, NEAREST PIXEL, 2X", kCaption, 2);
  y += 28;

  // Trails.
  y = Heading(c, y, "MAIN - LINE0 TO LINE7 16X8, PATTERNS 8X8 (DARKER, LIGHTER)");
  for (int i = 0; i < 8; ++i) {
    const TPictureArt& line = *FindArt(art.main, quellrun::TrailPicture(i));
    const int bx = 16 + (i % 4) * 340, by = y + (i / 4) * 96;
    DrawText(c, bx, by, line.name, kCaption, 2);
    // Both patterns of each trail at 8x (64 pixels) are shown twice, first on black, then on the
    // checkerboard.
    for (int p = 0; p < 2; ++p) {
      DrawPattern(c, line, p, bx + p * 72, by + 20, 8, TBack::Black);
      DrawPattern(c, line, p, bx + 150 + p * 72, by + 20, 8, TBack::Checker);
    }
  }
  y += 2 * 96 + 8;

  // Explosion.
  y = Heading(c, y, "MAIN - BOOM 2084X104, 18 PATTERNS 111X104");
  const TPictureArt& boom = *FindArt(art.main, quellrun::kExplosionPicture);
  // The 18 patterns fill two rows of nine; the whole block is repeated, first on black, then on
  // the checkerboard, adding 248 pixels each pass.
  for (int back = 0; back < 2; ++back) {
    for (int s = 0; s < 18; ++s) {
      const int bx = 16 + (s % 9) * 152, by = y + (s / 9) * 124;
      DrawPattern(c, boom, s, bx, by, 1, back == 0 ? TBack::Black : TBack::Checker);
      DrawText(c, bx + 113, by + 2, std::to_string(s), kCaption, 2);
    }
    y += 2 * 124;
  }
  DrawText(c, 16, y, "UNUSED 19TH STAGE (LAST 86 COLUMNS):", kCaption, 2);
  // Shows the columns from 1998 = 18 x 111 to the picture's end, which no pattern index reaches.
  DrawPart(c, boom, 1998, 0, 86, 104, 460, y, 1, TBack::Black);
  y += 112;

  // Wall list.
  y = Heading(c, y, "WALL - FLOOR AND 1 TO 32, 32X32 (FUCHSIA KEY), 2X");
  DrawText(c, 16, y, "FLOOR (NOT DRAWN BY THE GAME)", kCaption, 2);
  DrawPattern(c, art.wall[0], 0, 16, y + 20, 3, TBack::None);
  // Four floor tiles side by side in two rows at 1x show whether the floor tiles without seams.
  for (int k = 0; k < 4; ++k) DrawPattern(c, art.wall[0], 0, 140 + k * 32, y + 20, 1, TBack::None);
  for (int k = 0; k < 4; ++k) DrawPattern(c, art.wall[0], 0, 140 + k * 32, y + 52, 1, TBack::None);
  y += 20 + 96 + 12;
  // For each background, numbers 1..16 and then 17..32 are laid in rows of 16, each 64-pixel tile
  // 84 pixels apart.
  for (int back = 0; back < 2; ++back)
    for (int family = 0; family < 2; ++family) {
      for (int n = 1; n <= 16; ++n) {
        const int number = n + family * 16;
        const int bx = 16 + (n - 1) * 84;
        DrawText(c, bx, y, std::to_string(number), kCaption, 2);
        DrawPattern(c, art.wall[static_cast<std::size_t>(number)], 0, bx, y + 18, 2,
                    back == 0 ? TBack::Black : TBack::Checker);
      }
      y += 18 + 64 + 10;
    }

  // Joined blocks.
  y = Heading(c, y, "WALLS JOINED BY THE JOINING TABLE, 2X");
  const std::vector<std::string> plan = {
      "#####.%%%%%.", "#...#.%...%.", "#.#.#.%.%.%.", "#...#.%...%.", "##.##.%%.%%.", "............",
  };
  const std::vector<std::string> plan2 = {
      "###..%.%%%", "#....%...%", "#.###%%%.%", "#.#......%", "..#.####.%", "....#..#..",
  };
  // The first plan is 12 cells at 2x, 768 pixels wide, so plan2 starts 16 pixels past it; plan2 is
  // drawn at 1x twice, stacked one 6-row block plus 8 pixels apart.
  DrawBlocks(c, art, plan, 16, y, 2, TBack::Black);
  DrawBlocks(c, art, plan2, 16 + 12 * 64 + 16, y, 1, TBack::Checker);
  DrawBlocks(c, art, plan2, 16 + 12 * 64 + 16, y + 6 * 32 + 8, 1, TBack::Black);
  // Advances by the first plan's height, six rows of 64 pixels, which is the taller column.
  y += 6 * 64 + 12;

  // Icons.
  y = Heading(c, y, "LOBBY COLOUR ICONS 12X12 WITH ALPHA: COLOUR0.PNG TO COLOUR9.PNG");
  for (std::size_t i = 0; i < icons.size(); ++i) {
    const int bx = 16 + static_cast<int>(i) * 130;
    DrawText(c, bx, y, std::to_string(i), kCaption, 2);
    // Each icon is enlarged 4x to 48 x 48 and blended over the checkerboard, weighted by its alpha
    // scaled to 0..1.
    for (int j = 0; j < 48; ++j)
      for (int k = 0; k < 48; ++k) {
        const TRgba under = Checker(k, j);
        const TRgba p = icons[i].At(k / 4, j / 4);
        const double a = p.a / 255.0;
        c.At(bx + k, y + 20 + j) = ToRgba(Mix(FromBytes(under.r, under.g, under.b), FromBytes(p.r, p.g, p.b), a));
      }
    // Next to it the icon appears at true size over white and over blue, to check its edges on
    // light and dark lobby backgrounds.
    for (int row = 0; row < 2; ++row) {
      const TRgba under = row == 0 ? TRgba{255, 255, 255, 255} : TRgba{0, 120, 215, 255};
      FillRect(c, bx + 56, y + 20 + row * 20, 60, 16, under);
      for (int j = 0; j < 12; ++j)
        for (int k = 0; k < 12; ++k) {
          const TRgba p = icons[i].At(k, j);
          c.At(bx + 56 + k, y + 21 + row * 20 + j) =
              ToRgba(Mix(FromBytes(under.r, under.g, under.b), FromBytes(p.r, p.g, p.b), p.a / 255.0));
        }
    }
  }
  y += 20 + 48 + 16;

  // A scene at the game's own scale.
  y = Heading(c, y, "SCENE AT 1:1 (A CORNER OF A 1280X1024 SCREEN)");
  const int sw = kSheetWidth - 32, sh = 320;
  // The scene is built in its own raster and pasted in, so blocks and sprites are clipped to its
  // 320 rows.
  TRaster scene(sw, sh, kBlackBg);
  const std::vector<std::string> map = {
      "%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%",
      "%.........................................%",
      "%...####..........%%%.................#...%",
      "%...#.............%%%.......######....#...%",
      "%...#.....................................%",
      "%.......................%.........#####...%",
      "%..........######.......%.........#.......%",
      "%.......................%%%%..............%",
      "%.........................................%",
      "%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%",
      "...........................................",
  };
  DrawBlocks(scene, art, map, 0, 0, 1, TBack::None);
  // Lays `count` trail patterns, alternating 0 and 1, stepping (dx, dy) pixels each time.
  auto trail = [&](int colour, int x0, int y0, int dx, int dy, int count) {
    const TPictureArt& line = *FindArt(art.main, quellrun::TrailPicture(colour));
    for (int k = 0; k < count; ++k) DrawPattern(scene, line, k % 2, x0 + k * dx, y0 + k * dy, 1, TBack::None);
  };
  trail(0, 60, 150, 24, 0, 14);
  trail(1, 420, 60, 0, 24, 8);
  trail(2, 520, 250, 24, 0, 10);
  trail(3, 900, 70, 24, 0, 8);
  trail(4, 100, 250, 24, 0, 6);
  trail(5, 1100, 250, 0, -24, 6);
  trail(6, 700, 120, 24, 0, 6);
  trail(7, 1250, 60, 0, 24, 9);
  // Each vehicle sits 20 pixels past the end of its trail; trail 0 ends at 60 + 14 x 24 = 396, so
  // it is centred at 416 and faces heading 0, while the others use 64 and 192.
  DrawRotated(scene, gero, 60 + 14 * 24 + 20, 154, 0, 1);
  DrawRotated(scene, gero, 424, 60 + 8 * 24 + 20, 64, 1);
  DrawRotated(scene, gero, 1104, 250 - 6 * 24 - 20, 192, 1);
  DrawPattern(scene, boom, 5, 740 + 24 * 6 - 40, 120 - 48, 1, TBack::None);
  DrawPattern(scene, boom, 12, 900 + 24 * 8 - 30, 70 - 48, 1, TBack::None);
  c.Paste(scene, 16, y);
  y += sh + 16;

  // Copies only the rows used, dropping the unused part of the tall canvas.
  TRaster out(kSheetWidth, y, kSheetBack);
  for (int j = 0; j < y; ++j)
    for (int i = 0; i < kSheetWidth; ++i) out.At(i, j) = c.At(i, j);
  return out;
}

}  // namespace quellrun::artgen
