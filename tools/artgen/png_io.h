// SPDX-License-Identifier: GPL-3.0-or-later
// png_io.h -- writes and reads 8-bit RGBA PNG files with libpng.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tools/artgen/raster.h"

namespace quellrun::artgen {

// The PNG bytes of an RGBA raster. The encoding is fixed (no time stamp, fixed compression
// settings), so the same raster always gives the same bytes.
std::vector<std::uint8_t> EncodePng(const TRaster& raster);

// Decodes any PNG into RGBA; false when the data is not a readable PNG.
bool DecodePng(std::span<const std::uint8_t> data, TRaster& out);

}  // namespace quellrun::artgen
