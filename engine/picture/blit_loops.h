// SPDX-License-Identifier: GPL-3.0-or-later
// blit_loops.h -- the pixel loops behind the surface operations: fills, equal-size, keyed-run,
// scaled, rotated and blended copies, and picture conversion, over plain views of pixels.
#pragma once

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "engine/picture/dib.h"
#include "engine/core/geometry.h"
#include "engine/picture/pixel_access.h"

namespace quellrun {

// Pixels in memory: the address of pixel (0, 0), the bytes from one row to the next, the size
// and the bytes per pixel (1 to 4).
struct TPixelView {
  uint8_t* Bits = nullptr;
  std::ptrdiff_t Pitch = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t BytesPerPixel = 0;

  uint8_t* At(int32_t x, int32_t y) const {
    return Bits + static_cast<std::ptrdiff_t>(y) * Pitch + static_cast<std::ptrdiff_t>(x) * BytesPerPixel;
  }
};

// The loops trust their arguments: the callers (the surface operations) have checked the
// surfaces and cut every rectangle to the pixels that exist. Source and destination of one
// call have the same bytes per pixel and do not overlap.

// Fills rectangle r of d with a raw value.
void FillPixels(const TPixelView& d, const TRect& r, uint32_t value);

// Copies the w x h pixels at (sx, sy) of s to (dx, dy) of d; keyed leaves out pixels equal
// to key.
void CopyPixels(const TPixelView& d, int32_t dx, int32_t dy, const TPixelView& s, int32_t sx, int32_t sy,
                int32_t w, int32_t h, bool keyed, uint32_t key);

// Scaled copy: each pixel of clip (the part of dest that lies on d) takes the pixel of the
// source rectangle src of s under its centre; keyed leaves out pixels equal to key.
void CopyPixelsScaled(const TPixelView& d, const TRect& dest, const TRect& clip, const TPixelView& s,
                      const TRect& src, bool keyed, uint32_t key);

// Rotated draw: src of s turned by angle (256ths of a turn) and scaled to width x height, its
// point (cx * width, cy * height) placed at (x, y), cut to d; keyed leaves out key pixels.
void DrawPixelsRotated(const TPixelView& d, int32_t x, int32_t y, int32_t width, int32_t height,
                       const TPixelView& s, const TRect& src, double cx, double cy, int32_t angle, bool keyed,
                       uint32_t key);

// Blended copy: each pixel of clip (the part of dest on d) mixes the source pixel of src under
// its centre with its own value, alpha / 255 of the source; keyed leaves out key pixels.
void DrawPixelsBlended(const TPixelView& d, const TRect& dest, const TRect& clip, const TPixelView& s,
                       const TRect& src, const TPixelFormat& format, int32_t alpha, bool keyed, uint32_t key);

// Converts the w x h pixels at (sx, sy) of a picture into format and writes them at (dx, dy)
// of d: palette entries and widened channels go through ConvertRGB.
void ConvertPicturePixels(const TPixelView& d, int32_t dx, int32_t dy, const TPixelFormat& format,
                          const TDIB& picture, int32_t sx, int32_t sy, int32_t w, int32_t h);

// A short copy done inline with a few possibly overlapping fixed-size moves (sprite rows are
// short; a library call per row costs more than the copy); long ones go to memcpy.
inline void CopyBytes(uint8_t* d, const uint8_t* s, std::size_t n) {
  auto move = [](uint8_t* to, const uint8_t* from, auto size) { std::memcpy(to, from, decltype(size)::value); };
  using S16 = std::integral_constant<std::size_t, 16>;
  using S8 = std::integral_constant<std::size_t, 8>;
  using S4 = std::integral_constant<std::size_t, 4>;
  if (n > 64) {
    if (n >= 256) {
      std::memcpy(d, s, n);
      return;
    }
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) move(d + i, s + i, S16{});
    move(d + n - 16, s + n - 16, S16{});
  } else if (n > 32) {
    move(d, s, S16{});
    move(d + 16, s + 16, S16{});
    move(d + n - 32, s + n - 32, S16{});
    move(d + n - 16, s + n - 16, S16{});
  } else if (n > 16) {
    move(d, s, S16{});
    move(d + n - 16, s + n - 16, S16{});
  } else if (n >= 8) {
    move(d, s, S8{});
    move(d + n - 8, s + n - 8, S8{});
  } else if (n >= 4) {
    move(d, s, S4{});
    move(d + n - 4, s + n - 4, S4{});
  } else {
    for (std::size_t i = 0; i < n; ++i) d[i] = s[i];
  }
}

// The runs of pixels of a view that differ from a colour key, row by row (like run-length
// encoding). A keyed copy that walks them never looks at key pixels.
class TKeyRuns {
 public:
  // Records the runs of s against key. False (nothing recorded) when s is too scattered for
  // runs to pay off: more than one run per 8 pixels.
  bool Build(const TPixelView& s, uint32_t key);
  void Clear();
  // Copies the recorded pixels of the w x h rectangle at (sx, sy) of s (the view the runs
  // were built from) to (dx, dy) of d.
  void Copy(const TPixelView& d, int32_t dx, int32_t dy, const TPixelView& s, int32_t sx, int32_t sy, int32_t w,
            int32_t h) const;

 private:
  struct TRun {
    int32_t Row = 0;
    int32_t Begin = 0;
    int32_t End = 0;
  };
  std::vector<TRun> runs_;
  std::vector<uint32_t> rowRuns_;  // row y's runs are runs_[rowRuns_[y] .. rowRuns_[y + 1])
};

// Inline: a keyed copy of an 8 x 8 trail pattern takes a few dozen nanoseconds, and a call
// with its arguments would be a good part of that.
inline void TKeyRuns::Copy(const TPixelView& d, int32_t dx, int32_t dy, const TPixelView& s, int32_t sx, int32_t sy,
                           int32_t w, int32_t h) const {
  // One flat walk over the runs of the rows copied; each is cut to the columns copied. The
  // views are read into locals once: the byte stores could otherwise alias them.
  const TRun* run = runs_.data() + rowRuns_[static_cast<std::size_t>(sy)];
  const TRun* last = runs_.data() + rowRuns_[static_cast<std::size_t>(sy + h)];
  const int32_t sr = sx + w;
  const std::ptrdiff_t bpp = d.BytesPerPixel;
  const std::ptrdiff_t dpitch = d.Pitch;
  const std::ptrdiff_t spitch = s.Pitch;
  const uint8_t* const sbase = s.Bits;
  uint8_t* const dbase = d.Bits;
  // Destination byte of source pixel (x, row): dbase + (doff + row * dpitch + x * bpp).
  const std::ptrdiff_t doff = static_cast<std::ptrdiff_t>(dy - sy) * dpitch + (dx - sx) * bpp;
  for (; run != last; ++run) {
    const int32_t a = std::max(sx, run->Begin);
    const int32_t e = std::min(sr, run->End);
    if (a < e)
      CopyBytes(dbase + (doff + run->Row * dpitch + a * bpp), sbase + run->Row * spitch + a * bpp,
                static_cast<std::size_t>(e - a) * static_cast<std::size_t>(bpp));
  }
}

}  // namespace quellrun
