// SPDX-License-Identifier: GPL-3.0-or-later
// png_image.cpp -- PNG pictures decoded with libpng into Qt images.
#include "app/program/png_image.h"

#include <png.h>

namespace quellrun {

QImage DecodePng(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return {};
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return {};
  // Qt's ARGB32 is, in memory on this platform, blue, green, red, alpha: libpng's BGRA.
  image.format = PNG_FORMAT_BGRA;
  QImage out(static_cast<int>(image.width), static_cast<int>(image.height), QImage::Format_ARGB32);
  if (out.isNull()) {
    png_image_free(&image);
    return {};
  }
  if (!png_image_finish_read(&image, nullptr, out.bits(), static_cast<png_int_32>(out.bytesPerLine()), nullptr)) {
    png_image_free(&image);
    return {};
  }
  return out;
}

}  // namespace quellrun
