// SPDX-License-Identifier: GPL-3.0-or-later
// png_io.cpp -- libpng glue: RGBA rasters to PNG bytes and back, all in memory.
#include "tools/artgen/png_io.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <stdexcept>

namespace quellrun::artgen {

namespace {

// Write callback: appends each block libpng produces to the vector given as the I/O pointer.
void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// Writing goes to memory, so there is nothing to flush.
void NoFlush(png_structp) {}

// Read position within the input bytes; `at` never exceeds the span's size.
struct TReadCursor {
  std::span<const std::uint8_t> data;
  std::size_t at = 0;
};

void ReadBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* cur = static_cast<TReadCursor*>(png_get_io_ptr(png));
  // The check subtracts rather than adds so it cannot overflow; png_error jumps back to
  // DecodePng's setjmp rather than returning.
  if (cur->data.size() - cur->at < length) png_error(png, "truncated PNG");
  std::memcpy(data, cur->data.data() + cur->at, length);
  cur->at += length;
}

}  // namespace

// Pixels are first packed as tightly packed 8-bit RGBA rows, and libpng writes them unchanged. Any
// libpng error after the setjmp frees the structures and throws.
std::vector<std::uint8_t> EncodePng(const TRaster& raster) {
  std::vector<std::uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) throw std::runtime_error("libpng: cannot start writing");
  png_infop info = png_create_info_struct(png);
  std::vector<png_bytep> rows(static_cast<std::size_t>(raster.Height()));
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(raster.Width()) * raster.Height() * 4);
  for (int y = 0; y < raster.Height(); ++y) {
    for (int x = 0; x < raster.Width(); ++x) {
      const TRgba p = raster.At(x, y);
      std::uint8_t* d = &bytes[(static_cast<std::size_t>(y) * raster.Width() + x) * 4];
      d[0] = p.r;
      d[1] = p.g;
      d[2] = p.b;
      d[3] = p.a;
    }
    rows[static_cast<std::size_t>(y)] = &bytes[static_cast<std::size_t>(y) * raster.Width() * 4];
  }
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("libpng: writing failed");
  }
  png_set_write_fn(png, &out, AppendBytes, NoFlush);
  // Highest compression, with every row filter allowed, for the smallest files at the cost of
  // writing time.
  png_set_compression_level(png, 9);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE | PNG_FILTER_SUB | PNG_FILTER_UP |
                                                PNG_FILTER_AVG | PNG_FILTER_PAETH);
  png_set_IHDR(png, info, static_cast<png_uint_32>(raster.Width()), static_cast<png_uint_32>(raster.Height()),
               8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
               PNG_FILTER_TYPE_BASE);
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Returns false on a bad signature, truncation or any libpng error, and then leaves `out` as it
// was, since it is assigned only after the whole image has been read.
bool DecodePng(std::span<const std::uint8_t> data, TRaster& out) {
  if (data.size() < 8 || png_sig_cmp(data.data(), 0, 8) != 0) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  TReadCursor cursor{data, 0};
  std::vector<std::uint8_t> bytes;
  std::vector<png_bytep> rows;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &cursor, ReadBytes);
  png_read_info(png, info);
  // These transforms turn every PNG kind (palette, grey, 16-bit, with or without alpha) into 8-bit
  // RGBA, adding an opaque alpha where there is none. They must be set before png_read_update_info
  // so that the row layout already reflects them.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_read_update_info(png, info);
  const int w = static_cast<int>(png_get_image_width(png, info));
  const int h = static_cast<int>(png_get_image_height(png, info));
  bytes.resize(static_cast<std::size_t>(w) * h * 4);
  rows.resize(static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y) rows[static_cast<std::size_t>(y)] = &bytes[static_cast<std::size_t>(y) * w * 4];
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  out = TRaster(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint8_t* s = &bytes[(static_cast<std::size_t>(y) * w + x) * 4];
      out.At(x, y) = {s[0], s[1], s[2], s[3]};
    }
  return true;
}

}  // namespace quellrun::artgen
