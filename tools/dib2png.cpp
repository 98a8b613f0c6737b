// SPDX-License-Identifier: GPL-3.0-or-later
// dib2png.cpp -- converts a stored picture (bare payload, Picture.Data value or .bmp file) to a PNG.
// Usage: dib2png INPUT OUTPUT.png. On a reader error prints its message and exits non-zero.
#include <png.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <vector>

#include "engine/picture/dib.h"

using namespace quellrun;

namespace {

bool IsClassNameByte(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; }

// Reads any of the three accepted inputs into the picture; the reader's errors propagate.
void ReadInput(const std::vector<uint8_t>& data, TDIB& dib) {
  // A .bmp file: "BM", file size, two reserved words, the pixel offset; then the payload.
  if (data.size() >= 2 && data[0] == 'B' && data[1] == 'M') {
    if (data.size() < 14) throw EInvalidGraphic(std::string(SInvalidDIB));
    const uint32_t offset = data[10] | (data[11] << 8) | (data[12] << 16) | (uint32_t{data[13]} << 24);
    TByteReader in(std::span<const uint8_t>(data).subspan(14));
    std::optional<std::size_t> pixels;
    if (offset >= 14) pixels = offset - 14;
    dib.ReadPicture(in, pixels);
    return;
  }
  // A Picture.Data value: length byte, then a class name of letters and digits.
  if (!data.empty() && data[0] >= 1 && data.size() > data[0]) {
    bool name = true;
    for (std::size_t i = 1; i <= data[0]; ++i) name = name && IsClassNameByte(data[i]);
    if (name) {
      dib.ReadPictureData(data);
      return;
    }
  }
  dib.ReadPicture(data);
}

bool WritePng(const char* path, const TDIB& dib) {
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(dib.Width()), static_cast<png_uint_32>(dib.Height()), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(static_cast<std::size_t>(dib.Width()) * 3);
  for (int32_t y = 0; y < dib.Height(); ++y) {
    for (int32_t x = 0; x < dib.Width(); ++x) {
      const TColor c = dib.PixelColor(x, y);
      row[3 * static_cast<std::size_t>(x)] = ColorRed(c);
      row[3 * static_cast<std::size_t>(x) + 1] = ColorGreen(c);
      row[3 * static_cast<std::size_t>(x) + 2] = ColorBlue(c);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: dib2png INPUT OUTPUT.png\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "cannot open " << argv[1] << "\n";
    return 1;
  }
  std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  TDIB dib;
  try {
    ReadInput(data, dib);
    (void)dib.PixelBytes();  // run-length data is expanded (and checked) here
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
  if (dib.Empty()) {
    std::cerr << "The picture is empty\n";
    return 1;
  }
  if (!WritePng(argv[2], dib)) {
    std::cerr << "cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
