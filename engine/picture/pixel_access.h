// SPDX-License-Identifier: GPL-3.0-or-later
// pixel_access.h -- pixel formats and raw pixels: one pixel in memory read and written by its
// size, colour to raw value (narrowing) and packed channels to colour (widening).
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "engine/core/geometry.h"

namespace quellrun {

// Pixel format of a surface: 8 (3-3-2), 15 stored as 16 (5-5-5), 16 (5-6-5), 24 or 32 (8-8-8).
struct TPixelFormat {
  int32_t BitCount = 16;
  uint32_t RedMask = 0xF800;
  uint32_t GreenMask = 0x07E0;
  uint32_t BlueMask = 0x001F;

  constexpr int32_t BytesPerPixel() const { return (BitCount + 7) / 8; }
  friend constexpr bool operator==(const TPixelFormat&, const TPixelFormat&) = default;
};

inline constexpr TPixelFormat PixelFormat565{16, 0xF800, 0x07E0, 0x001F};
inline constexpr TPixelFormat PixelFormat555{16, 0x7C00, 0x03E0, 0x001F};
inline constexpr TPixelFormat PixelFormat888{32, 0xFF0000, 0x00FF00, 0x0000FF};
inline constexpr TPixelFormat PixelFormat888Packed{24, 0xFF0000, 0x00FF00, 0x0000FF};
inline constexpr TPixelFormat PixelFormat332{8, 0xE0, 0x1C, 0x03};

// The one conversion rule from 8-bit red, green, blue to a raw pixel: each channel keeps its
// top bits (truncation). Picture loading and MatchColor both go through it.
constexpr uint32_t ConvertRGB(const TPixelFormat& format, uint8_t red, uint8_t green, uint8_t blue) {
  auto put = [](uint32_t mask, uint8_t c) -> uint32_t {
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    return (uint32_t{c} >> (8 - bits)) << shift;
  };
  return put(format.RedMask, red) | put(format.GreenMask, green) | put(format.BlueMask, blue);
}

// A raw pixel of B bytes (1 to 4) at any address. Pixels are little-endian in memory on every
// host (lowest address lowest), as the stored pictures keep them; words are moved with
// memcpy, so neither alignment nor the aliasing rules stand in the way.
template <int B>
struct TRawPixel {
  static_assert(B >= 1 && B <= 4, "pixels are 1 to 4 bytes");

  static uint32_t Get(const uint8_t* p) {
    if constexpr (B == 1) {
      return *p;
    } else if constexpr (B == 3) {
      return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16);
    } else {
      TWord v;
      std::memcpy(&v, p, B);
      return FromLittle(v);
    }
  }

  static void Set(uint8_t* p, uint32_t v) {
    if constexpr (B == 1) {
      *p = static_cast<uint8_t>(v);
    } else if constexpr (B == 3) {
      p[0] = static_cast<uint8_t>(v);
      p[1] = static_cast<uint8_t>(v >> 8);
      p[2] = static_cast<uint8_t>(v >> 16);
    } else {
      const TWord w = FromLittle(static_cast<TWord>(v));
      std::memcpy(p, &w, B);
    }
  }

 private:
  using TWord = std::conditional_t<B == 2, uint16_t, uint32_t>;
  // Little-endian to host order and back (the same swap both ways).
  static TWord FromLittle(TWord v) {
    if constexpr (std::endian::native == std::endian::little) {
      return v;
    } else {
      TWord r = 0;
      for (int i = 0; i < B; ++i) r = static_cast<TWord>((r << 8) | ((v >> (8 * i)) & 0xFF));
      return r;
    }
  }
};

// Calls f with the bytes per pixel (1 to 4) as a compile-time constant,
// std::integral_constant<int, B>; any other value calls nothing.
template <typename F>
void DispatchBytesPerPixel(int32_t bytesPerPixel, F&& f) {
  switch (bytesPerPixel) {
    case 1: f(std::integral_constant<int, 1>{}); break;
    case 2: f(std::integral_constant<int, 2>{}); break;
    case 3: f(std::integral_constant<int, 3>{}); break;
    case 4: f(std::integral_constant<int, 4>{}); break;
    default: break;
  }
}

// Pixel x of a row by bit count: 1 and 4 bits are packed from the high bits of each byte
// down; 8, 16, 24 and 32 bits are whole bytes as TRawPixel reads them. Any other bit count
// reads 0 and writes nothing. Writing keeps only the bits the pixel has.
inline uint32_t GetRawPixel(const uint8_t* row, int32_t x, int32_t bitCount) {
  switch (bitCount) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1u;
    case 4: return (x & 1) == 0 ? row[x >> 1] >> 4 : row[x >> 1] & 0x0Fu;
    case 8: return TRawPixel<1>::Get(row + x);
    case 16: return TRawPixel<2>::Get(row + 2 * static_cast<std::ptrdiff_t>(x));
    case 24: return TRawPixel<3>::Get(row + 3 * static_cast<std::ptrdiff_t>(x));
    case 32: return TRawPixel<4>::Get(row + 4 * static_cast<std::ptrdiff_t>(x));
    default: return 0;
  }
}

inline void SetRawPixel(uint8_t* row, int32_t x, int32_t bitCount, uint32_t value) {
  switch (bitCount) {
    case 1: {
      const uint8_t bit = static_cast<uint8_t>(0x80u >> (x & 7));
      uint8_t& b = row[x >> 3];
      b = static_cast<uint8_t>((value & 1u) ? (b | bit) : (b & ~bit));
      break;
    }
    case 4: {
      uint8_t& b = row[x >> 1];
      b = (x & 1) == 0 ? static_cast<uint8_t>((b & 0x0F) | ((value & 0x0F) << 4))
                       : static_cast<uint8_t>((b & 0xF0) | (value & 0x0F));
      break;
    }
    case 8: TRawPixel<1>::Set(row + x, value); break;
    case 16: TRawPixel<2>::Set(row + 2 * static_cast<std::ptrdiff_t>(x), value); break;
    case 24: TRawPixel<3>::Set(row + 3 * static_cast<std::ptrdiff_t>(x), value); break;
    case 32: TRawPixel<4>::Set(row + 4 * static_cast<std::ptrdiff_t>(x), value); break;
    default: break;
  }
}

// A channel of `bits` bits (0 to 8) widened to 8 bits, rounded to the nearest:
// value * 255 / (2^bits - 1). 0 bits give 0.
constexpr uint8_t WidenChannel(uint32_t value, int32_t bits) {
  if (bits <= 0) return 0;
  const uint32_t max = (1u << bits) - 1u;
  return static_cast<uint8_t>(((value & max) * 255u + max / 2) / max);
}

// The colour of a packed pixel whose channels are red highest, then green, blue lowest, of the
// given widths (5-6-5, 5-5-5, 8-8-8), each widened by WidenChannel.
constexpr TColor PackedToColor(uint32_t raw, int32_t redBits, int32_t greenBits, int32_t blueBits) {
  return MakeColor(WidenChannel(raw >> (greenBits + blueBits), redBits), WidenChannel(raw >> blueBits, greenBits),
                   WidenChannel(raw, blueBits));
}

// A raw pixel of `format` reduced to 5-6-5: each channel keeps its top bits, as ConvertRGB
// keeps them. Two pixels that reduce alike look alike at 16 bits.
constexpr uint32_t ReduceTo565(const TPixelFormat& format, uint32_t raw) {
  auto channel = [raw](uint32_t mask) -> uint8_t {
    if (mask == 0) return 0;
    const int bits = std::popcount(mask);
    const uint32_t v = (raw & mask) >> std::countr_zero(mask);
    return static_cast<uint8_t>(bits >= 8 ? v >> (bits - 8) : v << (8 - bits));
  };
  return ConvertRGB(PixelFormat565, channel(format.RedMask), channel(format.GreenMask), channel(format.BlueMask));
}

}  // namespace quellrun
