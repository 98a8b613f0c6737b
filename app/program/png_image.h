// SPDX-License-Identifier: GPL-3.0-or-later
// png_image.h -- PNG pictures decoded with libpng into Qt images.
#pragma once
#include <QImage>

#include <cstdint>
#include <span>

namespace quellrun {

// The picture held by the PNG bytes, as 32-bit ARGB with its alpha channel; a null image
// when the bytes are not a PNG picture libpng can read.
QImage DecodePng(std::span<const std::uint8_t> bytes);

}  // namespace quellrun
