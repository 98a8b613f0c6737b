// SPDX-License-Identifier: GPL-3.0-or-later
// present_geometry.cpp -- the aspect-kept destination and the sampling taps.
#include "engine/display/present_geometry.h"

#include <algorithm>
#include <cmath>

namespace quellrun {

TRect AspectFitRect(std::int32_t outWidth, std::int32_t outHeight, std::int32_t frameWidth,
                    std::int32_t frameHeight) {
  if (outWidth <= 0 || outHeight <= 0 || frameWidth <= 0 || frameHeight <= 0) return TRect{};
  const std::int64_t ow = outWidth, oh = outHeight, fw = frameWidth, fh = frameHeight;
  std::int64_t w = ow, h = oh;
  // Aspects are compared by cross-multiplying in 64 bits; when the output is relatively narrower,
  // the width limits the fit. For example, a 1920x1080 output and a 640x480 frame give 921600 >
  // 691200, so the height limits and w = (2*640*1080 + 480) / 960 = 1440.
  if (ow * fh <= oh * fw) {
    h = (2 * fh * ow + fw) / (2 * fw);  // the width limits: height rounded to nearest
  } else {
    w = (2 * fw * oh + fh) / (2 * fh);
  }
  // The clamps keep a sliver frame at least one pixel on each side and never larger than the
  // output.
  w = std::clamp<std::int64_t>(w, 1, ow);
  h = std::clamp<std::int64_t>(h, 1, oh);
  const auto left = static_cast<std::int32_t>((ow - w) / 2);
  const auto top = static_cast<std::int32_t>((oh - h) / 2);
  return Bounds(left, top, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h));
}

bool WholeScale(const TRect& fit, std::int32_t frameWidth, std::int32_t frameHeight) {
  if (fit.IsEmpty() || frameWidth <= 0 || frameHeight <= 0) return false;
  // Both sides must divide evenly and by the same factor: 1280x960 over 640x480 gives 2 and 2.
  if (fit.Width() % frameWidth != 0 || fit.Height() % frameHeight != 0) return false;
  return fit.Width() / frameWidth == fit.Height() / frameHeight;
}

std::vector<TSampleTap> SampleTaps(std::int32_t outSize, std::int32_t frameSize) {
  std::vector<TSampleTap> taps;
  if (outSize <= 0 || frameSize <= 0) return taps;
  taps.resize(static_cast<std::size_t>(outSize));
  // A whole factor k maps output o to frame pixel o / k unblended; k = 3 gives 0,0,0,1,1,1 and so
  // on.
  if (outSize % frameSize == 0) {
    const std::int32_t k = outSize / frameSize;
    for (std::int32_t o = 0; o < outSize; ++o) taps[static_cast<std::size_t>(o)] = TSampleTap{o / k, 0};
    return taps;
  }
  const double scale = static_cast<double>(outSize) / frameSize;
  // An output pixel is 1/scale frame pixels wide, so it lies inside one frame pixel while its
  // centre is within this distance of that pixel's centre.
  const double region = scale > 1 ? 0.5 - 0.5 / scale : 0;  // half the width shown unblended
  for (std::int32_t o = 0; o < outSize; ++o) {
    // The output pixel's centre in frame pixels.
    double u = (o + 0.5) / scale;
    if (scale > 1) {
      const double whole = std::floor(u);
      const double fromCentre = u - whole - 0.5;
      // Inside the region u snaps to the pixel centre. Outside it, the offset past the region is
      // stretched by scale, so u reaches the pixel edge exactly at fromCentre = 0.5.
      u = whole + 0.5 + (fromCentre - std::clamp(fromCentre, -region, region)) * scale;
    }
    // Linear sampling between the centres of the two frame pixels around u.
    const double p = u - 0.5;
    double index = std::floor(p);
    double weight = p - index;
    // Before the first centre or after the last one, the edge pixel is shown alone, and nothing
    // outside the frame is read.
    if (index < 0) {
      index = 0;
      weight = 0;
    } else if (index >= frameSize - 1) {
      index = frameSize - 1;
      weight = 0;
    }
    // The weight is rounded to 1/256 steps and can reach 256 just before the next centre.
    taps[static_cast<std::size_t>(o)] =
        TSampleTap{static_cast<std::int32_t>(index), static_cast<std::int32_t>(std::lround(weight * 256))};
  }
  return taps;
}

}  // namespace quellrun
