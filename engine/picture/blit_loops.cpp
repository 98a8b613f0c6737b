// SPDX-License-Identifier: GPL-3.0-or-later
// blit_loops.cpp -- the pixel loops of the surface operations: plain loops, one per case, that
// the compiler vectorises; the keyed runs; the rotated draw stepped in 16.16 fixed point.
#include "engine/picture/blit_loops.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#include "engine/core/cos_table.h"

namespace quellrun {

namespace {

// Integer division rounding toward minus and plus infinity.
int64_t FloorDiv(int64_t a, int64_t b) {
  // C++ division truncates toward zero, so when the remainder is nonzero and the signs differ the
  // quotient is one too high: -7 / 2 gives -3 with remainder -1, and the step lowers it to -4.
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}
// The ceiling is the negated floor of the negated numerator: 7 / 2 becomes -FloorDiv(-7, 2) =
// -(-4) = 4.
int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

// The integer p for which lo <= a + p*d < hi, as [first, last]; empty when first > last.
void SolveSpan(int64_t a, int64_t d, int64_t lo, int64_t hi, int64_t& first, int64_t& last) {
  // With no step the coordinate never moves, so either every p lies inside or none does.
  if (d == 0) {
    if (a >= lo && a < hi) {
      // An effectively unbounded span; the caller's max/min with the bounding box then decides the
      // pixels.
      first = INT64_MIN / 4;
      last = INT64_MAX / 4;
    } else {
      // first > last marks the empty span.
      first = 1;
      last = 0;
    }
  } else if (d > 0) {
    // For d > 0, a + p*d >= lo gives p >= ceil((lo - a) / d) and a + p*d <= hi - 1 gives the floor
    // bound. With a = 0, d = 3, lo = 5, hi = 10: first = 2 (value 6), last = 3 (value 9).
    first = CeilDiv(lo - a, d);
    last = FloorDiv(hi - 1 - a, d);
  } else {
    // Dividing by a negative d flips both inequalities, so hi - 1 now bounds first and lo bounds
    // last.
    first = CeilDiv(hi - 1 - a, d);
    last = FloorDiv(lo - a, d);
  }
}

// Keyed selects over whole words: plain loops the compiler vectorises (kept out of line so
// that they are vectorised on their own, not folded into the callers' row loops). The words
// are moved with memcpy, which the compiler turns into plain loads and stores.
template <typename TWord>
[[gnu::noinline]] void KeyedSpan(uint8_t* __restrict d, const uint8_t* __restrict s, int32_t n, TWord k) {
  // Every word is written back, the old destination word where the source equals the key, so the
  // loop body has no branch.
  for (int32_t i = 0; i < n; ++i) {
    TWord v, o;
    std::memcpy(&v, s + i * sizeof(TWord), sizeof(TWord));
    std::memcpy(&o, d + i * sizeof(TWord), sizeof(TWord));
    const TWord r = v == k ? o : v;
    std::memcpy(d + i * sizeof(TWord), &r, sizeof(TWord));
  }
}

// One row of an equal-size copy.
template <int B>
void CopyRow(uint8_t* d, const uint8_t* s, int32_t n, bool keyed, uint32_t key) {
  // Without a key the row is one plain byte copy of n * B bytes.
  if (!keyed) {
    CopyBytes(d, s, static_cast<std::size_t>(n) * B);
    return;
  }
  // The words hold the pixels in host order; the key is compared in the same order.
  if constexpr (B == 2) {
    // The key is written as a pixel's bytes and read back as a word, so it compares equal to words
    // loaded from memory whatever the host byte order.
    uint16_t k;
    TRawPixel<2>::Set(reinterpret_cast<uint8_t*>(&k), key);
    KeyedSpan<uint16_t>(d, s, n, k);
  } else if constexpr (B == 4) {
    uint32_t k;
    TRawPixel<4>::Set(reinterpret_cast<uint8_t*>(&k), key);
    KeyedSpan<uint32_t>(d, s, n, k);
  } else {
    // 1- and 3-byte pixels are compared and stored one at a time, skipping key pixels.
    for (int32_t i = 0; i < n; ++i) {
      const uint32_t v = TRawPixel<B>::Get(s + i * B);
      if (v != key) TRawPixel<B>::Set(d + i * B, v);
    }
  }
}

template <int B>
void FillRow(uint8_t* d, int32_t n, uint32_t v) {
  // A 1-byte pixel fill is a memset of the value's low byte.
  if constexpr (B == 1) {
    std::memset(d, static_cast<int>(v & 0xFF), static_cast<std::size_t>(n));
  } else if constexpr (B == 2 || B == 4) {
    // One pixel's bytes as a word in host order, stored n times.
    using TWord = std::conditional_t<B == 2, uint16_t, uint32_t>;
    // The word holds the pixel's bytes in memory order and is built once, then stored n times.
    TWord w;
    TRawPixel<B>::Set(reinterpret_cast<uint8_t*>(&w), v);
    for (int32_t i = 0; i < n; ++i) std::memcpy(d + static_cast<std::ptrdiff_t>(i) * B, &w, B);
  } else {
    for (int32_t i = 0; i < n; ++i) TRawPixel<B>::Set(d + static_cast<std::ptrdiff_t>(i) * B, v);
  }
}

// Each channel is shifted down by its mask's lowest set bit, mixed with rounding, and shifted
// back. With alpha 128, source 255 and destination 0: (32640 + 127) / 255 = 128. Bits outside the
// three masks come out 0.
uint32_t Blend(const TPixelFormat& f, uint32_t s, uint32_t d, uint32_t alpha) {
  auto mix = [&](uint32_t mask) -> uint32_t {
    // A format without this channel contributes nothing.
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const uint32_t sc = (s & mask) >> shift;
    const uint32_t dc = (d & mask) >> shift;
    const uint32_t c = (sc * alpha + dc * (255u - alpha) + 127u) / 255u;
    return (c << shift) & mask;
  };
  return mix(f.RedMask) | mix(f.GreenMask) | mix(f.BlueMask);
}

// Source coordinate of destination coordinate i of a scaled copy: the pixel under its centre.
int32_t ScaledSource(int32_t srcStart, int64_t i, int64_t srcSize, int64_t destSize) {
  // The centre of destination pixel i sits at i + 0.5, scaled by srcSize / destSize and truncated.
  // With source 4, destination 8 and i = 3: (7 * 4) / 16 = 1, so srcStart + 1.
  return srcStart + static_cast<int32_t>(((2 * i + 1) * srcSize) / (2 * destSize));
}

}  // namespace

void FillPixels(const TPixelView& d, const TRect& r, uint32_t value) {
  DispatchBytesPerPixel(d.BytesPerPixel, [&](auto b) {
    constexpr int B = decltype(b)::value;
    // When r covers whole rows and the pitch has no padding, the rows are one contiguous block
    // filled in a single call.
    if (r.Left == 0 && r.Width() == d.Width && d.Pitch == static_cast<std::ptrdiff_t>(d.Width) * B) {
      FillRow<B>(d.At(0, r.Top), r.Width() * r.Height(), value);  // one contiguous block
      return;
    }
    // Otherwise each row of r is filled separately.
    for (int32_t y = r.Top; y < r.Bottom; ++y) FillRow<B>(d.At(r.Left, y), r.Width(), value);
  });
}

void CopyPixels(const TPixelView& d, int32_t dx, int32_t dy, const TPixelView& s, int32_t sx, int32_t sy,
                int32_t w, int32_t h, bool keyed, uint32_t key) {
  DispatchBytesPerPixel(d.BytesPerPixel, [&](auto b) {
    constexpr int B = decltype(b)::value;
    for (int32_t j = 0; j < h; ++j) CopyRow<B>(d.At(dx, dy + j), s.At(sx, sy + j), w, keyed, key);
  });
}

void CopyPixelsScaled(const TPixelView& d, const TRect& dest, const TRect& clip, const TPixelView& s,
                      const TRect& src, bool keyed, uint32_t key) {
  const int32_t w = clip.Width();
  // The column mapping is the same for every row, so it is worked out once. Offsets are taken from
  // dest.Left because clip may start inside dest.
  std::vector<int32_t> xmap(static_cast<std::size_t>(w));
  for (int32_t i = 0; i < w; ++i)
    xmap[static_cast<std::size_t>(i)] = ScaledSource(src.Left, clip.Left + i - dest.Left, src.Width(), dest.Width());
  DispatchBytesPerPixel(d.BytesPerPixel, [&](auto b) {
    constexpr int B = decltype(b)::value;
    for (int32_t y = clip.Top; y < clip.Bottom; ++y) {
      // One source row is chosen per destination row, the row under its centre.
      const uint8_t* srow = s.At(0, ScaledSource(src.Top, y - dest.Top, src.Height(), dest.Height()));
      uint8_t* drow = d.At(clip.Left, y);
      for (int32_t i = 0; i < w; ++i) {
        const uint32_t v = TRawPixel<B>::Get(srow + static_cast<std::ptrdiff_t>(xmap[static_cast<std::size_t>(i)]) * B);
        if (!keyed || v != key) TRawPixel<B>::Set(drow + static_cast<std::ptrdiff_t>(i) * B, v);
      }
    }
  });
}

void DrawPixelsRotated(const TPixelView& d, int32_t x, int32_t y, int32_t width, int32_t height,
                       const TPixelView& s, const TRect& src, double cx, double cy, int32_t angle, bool keyed,
                       uint32_t key) {
  // The angle is looked up in the cosine table in 256ths of a turn.
  const double c = TableCos(angle);
  const double sn = TableSin(angle);
  const double W = width, H = height;

  // Bounding box of the four turned corners, cut to the destination.
  int64_t minX = INT64_MAX, minY = INT64_MAX, maxX = INT64_MIN, maxY = INT64_MIN;
  // Bit 0 of k picks the right edge and bit 1 the bottom edge. Each corner is rounded relative to
  // the pivot, turned, and offset to (x, y).
  for (int k = 0; k < 4; ++k) {
    const double u = (k & 1) ? W : 0.0;
    const double v = (k & 2) ? H : 0.0;
    const double du = std::round(u - cx * W);
    const double dv = std::round(v - cy * H);
    const int64_t px = x + std::llround(du * c - dv * sn);
    const int64_t py = y + std::llround(du * sn + dv * c);
    minX = std::min(minX, px);
    maxX = std::max(maxX, px);
    minY = std::min(minY, py);
    maxY = std::max(maxY, py);
  }
  // The box is cut to the destination; an empty result draws nothing.
  minX = std::max<int64_t>(minX, 0);
  minY = std::max<int64_t>(minY, 0);
  maxX = std::min<int64_t>(maxX, d.Width);
  maxY = std::min<int64_t>(maxY, d.Height);
  if (minX >= maxX || minY >= maxY) return;

  // The inverse mapping in 16.16 fixed point.
  const double sw = src.Width(), sh = src.Height();
  // These are the source steps, in 16.16 fixed point (65536 is one source pixel), for one
  // destination pixel right and one row down: the rotation run backwards and scaled by src / size.
  const int64_t rx = std::llround(sw * c / W * 65536.0);  // one pixel right
  const int64_t ry = std::llround(-sh * sn / H * 65536.0);
  const int64_t dx = std::llround(sw * sn / W * 65536.0);  // one row down
  const int64_t dy = std::llround(sh * c / H * 65536.0);
  // The pivot's source point corresponds to destination point (x, y).
  const int64_t ox = std::llround((src.Left + cx * sw) * 65536.0);  // source point of (x, y)
  const int64_t oy = std::llround((src.Top + cy * sh) * 65536.0);
  // Source bounds in 16.16; the right and bottom bounds are exclusive.
  const int64_t loX = int64_t{src.Left} << 16, hiX = int64_t{src.Right} << 16;
  const int64_t loY = int64_t{src.Top} << 16, hiY = int64_t{src.Bottom} << 16;

  DispatchBytesPerPixel(d.BytesPerPixel, [&](auto b) {
    constexpr int B = decltype(b)::value;
    for (int64_t py = minY; py < maxY; ++py) {
      // Source point of pixel (px, py) is (ax + px * rx, ay + px * ry).
      const int64_t ax = ox + (py - y) * dx - int64_t{x} * rx;
      const int64_t ay = oy + (py - y) * dy - int64_t{x} * ry;
      int64_t f1, l1, f2, l2;
      // The columns whose source x and source y both fall inside src are intersected with the box,
      // so the inner loop reads no pixel outside src and needs no check.
      SolveSpan(ax, rx, loX, hiX, f1, l1);
      SolveSpan(ay, ry, loY, hiY, f2, l2);
      const int64_t first = std::max({minX, f1, f2});
      const int64_t last = std::min({maxX - 1, l1, l2});
      if (first > last) continue;
      int64_t sxf = ax + first * rx;
      int64_t syf = ay + first * ry;
      uint8_t* out = d.Bits + py * d.Pitch + first * B;
      for (int64_t px = first; px <= last; ++px, out += B, sxf += rx, syf += ry) {
        // The top 16 bits of each accumulator give the source pixel.
        const uint32_t v = TRawPixel<B>::Get(s.Bits + (syf >> 16) * s.Pitch + (sxf >> 16) * B);
        if (!keyed || v != key) TRawPixel<B>::Set(out, v);
      }
    }
  });
}

void DrawPixelsBlended(const TPixelView& d, const TRect& dest, const TRect& clip, const TPixelView& s,
                       const TRect& src, const TPixelFormat& format, int32_t alpha, bool keyed, uint32_t key) {
  // Alpha outside 0..255 is clamped, so 0 leaves the destination and 255 copies the source.
  const uint32_t a = static_cast<uint32_t>(std::clamp(alpha, 0, 255));
  DispatchBytesPerPixel(d.BytesPerPixel, [&](auto b) {
    constexpr int B = decltype(b)::value;
    for (int32_t py = clip.Top; py < clip.Bottom; ++py) {
      const uint8_t* srow = s.At(0, ScaledSource(src.Top, py - dest.Top, src.Height(), dest.Height()));
      for (int32_t px = clip.Left; px < clip.Right; ++px) {
        // Columns are mapped per pixel here, not precomputed as in the scaled copy.
        const int32_t sx = ScaledSource(src.Left, px - dest.Left, src.Width(), dest.Width());
        const uint32_t v = TRawPixel<B>::Get(srow + static_cast<std::ptrdiff_t>(sx) * B);
        // A key pixel leaves the destination as it was.
        if (keyed && v == key) continue;
        uint8_t* out = d.At(px, py);
        TRawPixel<B>::Set(out, Blend(format, v, TRawPixel<B>::Get(out), a));
      }
    }
  });
}

void ConvertPicturePixels(const TPixelView& d, int32_t dx, int32_t dy, const TPixelFormat& format,
                          const TDIB& picture, int32_t sx, int32_t sy, int32_t w, int32_t h) {
  const int32_t bc = picture.BitCount();
  const TPixelLayout& l = picture.PixelLayout();
  // The palette converted once for paletted pictures.
  std::array<uint32_t, 256> lut{};
  // For 8 bits or fewer the 256 palette entries are converted once, and each pixel is then a table
  // lookup.
  if (bc <= 8)
    for (std::size_t i = 0; i < 256; ++i) {
      const TRGBQuad& q = picture.Palette()[i];
      lut[i] = ConvertRGB(format, q.Red, q.Green, q.Blue);
    }
  DispatchBytesPerPixel(d.BytesPerPixel, [&](auto b) {
    constexpr int B = decltype(b)::value;
    for (int32_t j = 0; j < h; ++j) {
      const uint8_t* in = picture.ScanLine(sy + j);
      uint8_t* out = d.At(dx, dy + j);
      for (int32_t i = 0; i < w; ++i) {
        // GetRawPixel reads pixel sx + i of the packed row at the picture's bit count.
        const uint32_t v = GetRawPixel(in, sx + i, bc);
        uint32_t raw = 0;
        if (bc <= 8) {
          raw = lut[v & 0xFF];
        } else {
          // Deeper pixels are unpacked by the layout's channel widths into a colour, then
          // converted to the format.
          const TColor c = PackedToColor(v, l.RedBits, l.GreenBits, l.BlueBits);
          raw = ConvertRGB(format, ColorRed(c), ColorGreen(c), ColorBlue(c));
        }
        TRawPixel<B>::Set(out + static_cast<std::ptrdiff_t>(i) * B, raw);
      }
    }
  });
}

// ---------------------------------------------------------------------------------------
// TKeyRuns

void TKeyRuns::Clear() {
  runs_.clear();
  rowRuns_.clear();
}

// Rows are recorded until the runs exceed limit = pixels / 8 + 16. An 8 x 8 view allows 64 / 8 +
// 16 = 24 runs.
bool TKeyRuns::Build(const TPixelView& s, uint32_t key) {
  Clear();
  const int32_t w = s.Width;
  const std::size_t limit = static_cast<std::size_t>(w) * static_cast<std::size_t>(s.Height) / 8 + 16;
  // Each row gets one start index, plus a closing entry.
  rowRuns_.reserve(static_cast<std::size_t>(s.Height) + 1);
  bool ok = true;
  DispatchBytesPerPixel(s.BytesPerPixel, [&](auto b) {
    constexpr int B = decltype(b)::value;
    for (int32_t y = 0; y < s.Height && ok; ++y) {
      // Row y's start is its first run's index, taken before the row's runs are added.
      rowRuns_.push_back(static_cast<uint32_t>(runs_.size()));
      const uint8_t* row = s.At(0, y);
      for (int32_t x = 0; x < w;) {
        while (x < w && TRawPixel<B>::Get(row + x * B) == key) ++x;
        if (x == w) break;
        const int32_t begin = x;
        while (x < w && TRawPixel<B>::Get(row + x * B) != key) ++x;
        runs_.push_back(TRun{y, begin, x});
      }
      // The check runs after each row, so a scattered view stops early.
      ok = runs_.size() <= limit;  // too scattered: the keyed select is cheaper than many runs
    }
  });
  // The closing entry makes rowRuns_[y + 1] valid for the last row, which Copy relies on.
  rowRuns_.push_back(static_cast<uint32_t>(runs_.size()));
  // On failure nothing is kept; both vectors are emptied.
  if (!ok) Clear();
  return ok;
}

}  // namespace quellrun
