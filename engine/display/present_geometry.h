// SPDX-License-Identifier: GPL-3.0-or-later
// present_geometry.h -- where a finished frame lands on a screen of another size: the
// aspect-kept destination rectangle and the sampling rule that scales the frame (nearest at whole factors, sharp bilinear otherwise).
#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/geometry.h"

namespace quellrun {

// The largest rectangle of the frame's aspect (frameWidth x frameHeight) that fits into an
// output of outWidth x outHeight, centred; what is left of the output is black bars. The
// side that limits the fit takes the whole output; the other side is rounded to the
// nearest pixel and the bars split its rest, the odd pixel going right or down. Empty when
// any size is 0 or less.
TRect AspectFitRect(std::int32_t outWidth, std::int32_t outHeight, std::int32_t frameWidth,
                    std::int32_t frameHeight);

// True when the fit scales the frame by a whole number (1, 2, 3, ...) on both axes.
bool WholeScale(const TRect& fit, std::int32_t frameWidth, std::int32_t frameHeight);

// How one output column (or row) of a scaled frame is sampled: a blend of frame pixels
// Index and Index + 1 (the latter clamped to the frame), Weight / 256 of the second.
struct TSampleTap {
  std::int32_t Index = 0;
  std::int32_t Weight = 0;  // 0..256
  friend constexpr bool operator==(const TSampleTap&, const TSampleTap&) = default;
};

// The taps of the `outSize` output pixels that show `frameSize` frame pixels along one
// axis. At a whole scale factor every tap is a plain frame pixel (nearest). Scaled up by
// another factor, the sharp bilinear rule: an output pixel that lies within one frame
// pixel shows that pixel alone, and one that straddles the edge between two shows their
// mix in proportion to the part of it each covers. Edges stay crisp and keep their width
// while the picture moves, instead of blurring (bilinear) or jumping by a whole pixel
// (nearest). Scaling down (outSize < frameSize) is plain bilinear. The GPU path evaluates
// the same rule per fragment.
std::vector<TSampleTap> SampleTaps(std::int32_t outSize, std::int32_t frameSize);

}  // namespace quellrun
