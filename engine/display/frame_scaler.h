// SPDX-License-Identifier: GPL-3.0-or-later
// frame_scaler.h -- a finished frame scaled on the CPU for a screen of another size (the
// raster path of presentation): the same sampling taps as the GPU path, 32-bit output.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/picture/draw_surface.h"
#include "engine/display/present_geometry.h"

namespace quellrun {

// Scales whole frames to a destination size. The taps are kept between frames of the same
// sizes, so a run of frames pays for them once.
class TFrameScaler {
 public:
  // Writes frame (16-bit 5-6-5 or 5-5-5, or 32-bit 8-8-8) scaled to outWidth x outHeight
  // pixels of 0xFFRRGGBB into out, rows outStride pixels apart. Channels widen as a GPU
  // reads them from a texture (round(c * 255 / max)). An empty or lost frame, an
  // unsupported format or an empty destination writes nothing and answers false.
  bool Scale(const TDirectDrawSurface& frame, std::uint32_t* out, std::ptrdiff_t outStride, std::int32_t outWidth,
             std::int32_t outHeight);

 private:
  // Widens source row y to 0xFFRRGGBB and scales it along x into scaled slot `slot`.
  void ScaleRow(const TDirectDrawSurface& frame, std::int32_t y, int slot);

  std::int32_t frameWidth_ = 0, frameHeight_ = 0, outWidth_ = 0, outHeight_ = 0;
  // Per output column: the two frame pixels and the second one's weight (0..256).
  std::vector<std::int32_t> first_, second_;
  std::vector<std::uint32_t> weight_;
  bool nearestX_ = false;  // no column blends two pixels
  std::vector<TSampleTap> tapsY_;
  std::vector<std::uint32_t> widened_;
  std::vector<std::uint32_t> scaled_[2];
  std::int32_t scaledRow_[2] = {-1, -1};
};

}  // namespace quellrun
