// SPDX-License-Identifier: GPL-3.0-or-later
// frame_scaler.cpp -- the raster path's scaling of a frame: rows widened to 32 bits, scaled
// along x (each source row once), then blended between rows into the destination.
#include "engine/display/frame_scaler.h"

#include <cstring>

namespace quellrun {

namespace {

// A channel of `bits` bits widened to 8 bits, rounded (round(c * 255 / max)): what a GPU's
// normalised read of a texture gives. Exact for 5 and 6 bits over all their values.
constexpr std::uint32_t Widen5(std::uint32_t c) { return (c * 527u + 23u) >> 6; }
constexpr std::uint32_t Widen6(std::uint32_t c) { return (c * 259u + 33u) >> 6; }
static_assert(Widen5(16) == 132 && Widen5(31) == 255 && Widen6(32) == 130 && Widen6(63) == 255);

// (a * (256 - w) + b * w) / 256 per 8-bit channel of 0xFFRRGGBB, rounded: red and blue
// share one 32-bit product, green has another (no lane overflows: 255 * 256 < 65536).
inline std::uint32_t Blend(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
  const std::uint32_t iw = 256u - w;
  const std::uint32_t rb = (((a & 0xFF00FFu) * iw + (b & 0xFF00FFu) * w + 0x800080u) >> 8) & 0xFF00FFu;
  const std::uint32_t g = (((a & 0x00FF00u) * iw + (b & 0x00FF00u) * w + 0x008000u) >> 8) & 0x00FF00u;
  return 0xFF000000u | rb | g;
}

// Rows of bytes blended by w/256 (vectorised by the compiler: 16-bit products suffice).
void BlendRows(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t* out, std::size_t pixels,
               std::uint32_t w) {
  const auto* pa = reinterpret_cast<const std::uint8_t*>(a);
  const auto* pb = reinterpret_cast<const std::uint8_t*>(b);
  auto* po = reinterpret_cast<std::uint8_t*>(out);
  const auto wb = static_cast<std::uint16_t>(w), wa = static_cast<std::uint16_t>(256u - w);
  for (std::size_t i = 0; i < 4 * pixels; ++i)
    po[i] = static_cast<std::uint8_t>((pa[i] * wa + pb[i] * wb + 128u) >> 8);
}

}  // namespace

void TFrameScaler::ScaleRow(const TDirectDrawSurface& frame, std::int32_t y, int slot) {
  const std::uint8_t* src = frame.ScanLine(y);
  const auto w = static_cast<std::size_t>(frameWidth_);
  std::uint32_t* row = widened_.data();
  const TPixelFormat f = frame.PixelFormat();
  if (f.BitCount == 16) {
    const bool green6 = f.GreenMask == PixelFormat565.GreenMask;
    for (std::size_t x = 0; x < w; ++x) {
      std::uint16_t v;
      std::memcpy(&v, src + 2 * x, 2);
      const std::uint32_t r = green6 ? Widen5(v >> 11) : Widen5((v >> 10) & 31u);
      const std::uint32_t g = green6 ? Widen6((v >> 5) & 63u) : Widen5((v >> 5) & 31u);
      row[x] = 0xFF000000u | (r << 16) | (g << 8) | Widen5(v & 31u);
    }
  } else {
    std::memcpy(row, src, 4 * w);
    for (std::size_t x = 0; x < w; ++x) row[x] |= 0xFF000000u;
  }
  std::uint32_t* out = scaled_[slot].data();
  const auto n = static_cast<std::size_t>(outWidth_);
  if (nearestX_) {
    for (std::size_t x = 0; x < n; ++x) out[x] = row[first_[x]];
  } else {
    for (std::size_t x = 0; x < n; ++x) out[x] = Blend(row[first_[x]], row[second_[x]], weight_[x]);
  }
  scaledRow_[slot] = y;
}

bool TFrameScaler::Scale(const TDirectDrawSurface& frame, std::uint32_t* out, std::ptrdiff_t outStride,
                         std::int32_t outWidth, std::int32_t outHeight) {
  const TPixelFormat format = frame.PixelFormat();
  if (out == nullptr || outWidth <= 0 || outHeight <= 0 || frame.IsEmpty() || frame.IsLost()) return false;
  if (format.BitCount != 16 && !(format.BitCount == 32 && format == PixelFormat888)) return false;
  if (frame.ScanLine(0) == nullptr) return false;
  if (frame.Width() != frameWidth_ || frame.Height() != frameHeight_ || outWidth != outWidth_ ||
      outHeight != outHeight_) {
    frameWidth_ = frame.Width();
    frameHeight_ = frame.Height();
    outWidth_ = outWidth;
    outHeight_ = outHeight;
    const std::vector<TSampleTap> tapsX = SampleTaps(outWidth, frameWidth_);
    first_.resize(tapsX.size());
    second_.resize(tapsX.size());
    weight_.resize(tapsX.size());
    for (std::size_t x = 0; x < tapsX.size(); ++x) {
      first_[x] = tapsX[x].Index;
      second_[x] = tapsX[x].Index + 1 < frameWidth_ ? tapsX[x].Index + 1 : tapsX[x].Index;
      weight_[x] = static_cast<std::uint32_t>(tapsX[x].Weight);
    }
    nearestX_ = true;
    for (const TSampleTap& t : tapsX) nearestX_ = nearestX_ && t.Weight == 0;
    tapsY_ = SampleTaps(outHeight, frameHeight_);
    widened_.assign(static_cast<std::size_t>(frameWidth_), 0);
    for (auto& s : scaled_) s.assign(static_cast<std::size_t>(outWidth_), 0);
  }
  // Source rows scaled along x are kept in two slots while consecutive output rows use them.
  scaledRow_[0] = scaledRow_[1] = -1;
  auto row = [&](std::int32_t y, std::int32_t keep) -> const std::uint32_t* {
    for (int i = 0; i < 2; ++i)
      if (scaledRow_[i] == y) return scaled_[i].data();
    const int slot = scaledRow_[0] == keep ? 1 : 0;
    ScaleRow(frame, y, slot);
    return scaled_[slot].data();
  };
  const std::size_t width = static_cast<std::size_t>(outWidth);
  for (std::int32_t oy = 0; oy < outHeight; ++oy) {
    const TSampleTap t = tapsY_[static_cast<std::size_t>(oy)];
    std::uint32_t* dest = out + oy * outStride;
    const std::uint32_t* a = row(t.Index, -1);
    if (t.Weight == 0 || t.Index + 1 >= frameHeight_) {
      std::memcpy(dest, a, 4 * width);
      continue;
    }
    const std::uint32_t* b = row(t.Index + 1, t.Index);
    BlendRows(a, b, dest, width, static_cast<std::uint32_t>(t.Weight));
  }
  return true;
}

}  // namespace quellrun
