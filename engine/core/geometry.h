// SPDX-License-Identifier: GPL-3.0-or-later
// geometry.h -- integer rectangles and points, colour values and small helpers shared by the picture stack.
#pragma once

#include <algorithm>
#include <cstdint>

namespace quellrun {

// A point in pixels.
struct TPoint {
  int32_t X = 0;
  int32_t Y = 0;
  friend constexpr bool operator==(const TPoint&, const TPoint&) = default;
};

// A screen rectangle with exclusive right and bottom edges.
struct TRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;

  constexpr int32_t Width() const { return Right - Left; }
  constexpr int32_t Height() const { return Bottom - Top; }
  // Empty when it covers no pixel (left >= right or top >= bottom).
  constexpr bool IsEmpty() const { return Left >= Right || Top >= Bottom; }
  constexpr bool Contains(const TRect& inner) const {
    return inner.Left >= Left && inner.Top >= Top && inner.Right <= Right && inner.Bottom <= Bottom;
  }
  friend constexpr bool operator==(const TRect&, const TRect&) = default;
};

// The rectangle of the given size whose top left corner is (x, y).
constexpr TRect Bounds(int32_t x, int32_t y, int32_t width, int32_t height) {
  return TRect{x, y, x + width, y + height};
}

// The common part of two rectangles; an empty rectangle when they do not meet.
constexpr TRect IntersectRect(const TRect& a, const TRect& b) {
  TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
          std::min(a.Bottom, b.Bottom)};
  if (r.IsEmpty()) return TRect{};
  return r;
}

// A colour value: red in the low byte, then green, then blue. Negative values name
// system colours (0x80000000 | index), resolved by ResolveSystemColor.
using TColor = int32_t;

constexpr TColor MakeColor(uint8_t red, uint8_t green, uint8_t blue) {
  return static_cast<TColor>(uint32_t{red} | (uint32_t{green} << 8) | (uint32_t{blue} << 16));
}
constexpr uint8_t ColorRed(TColor c) { return static_cast<uint8_t>(static_cast<uint32_t>(c) & 0xFF); }
constexpr uint8_t ColorGreen(TColor c) { return static_cast<uint8_t>((static_cast<uint32_t>(c) >> 8) & 0xFF); }
constexpr uint8_t ColorBlue(TColor c) { return static_cast<uint8_t>((static_cast<uint32_t>(c) >> 16) & 0xFF); }

// Turns a system colour (negative value) into its red, green and blue, using the classic
// desktop defaults; other values come back with only their low 24 bits kept.
TColor ResolveSystemColor(TColor color);

// A position truncated toward zero into the range where positions plus sizes cannot
// overflow; anything driven that far out is off every screen either way.
constexpr std::int32_t TruncCoord(double v) {
  constexpr double kLimit = 1 << 30;
  if (!(v > -kLimit)) return -(1 << 30);  // also NaN
  if (v >= kLimit) return 1 << 30;
  return static_cast<std::int32_t>(v);
}

}  // namespace quellrun
