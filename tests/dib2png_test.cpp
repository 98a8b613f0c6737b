// SPDX-License-Identifier: GPL-3.0-or-later
// dib2png_test.cpp -- the picture converter on its three kinds of input and on a bad one.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/picture/dib.h"

using namespace quellrun;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

struct TToolRun {
  int Status;
  std::string Output;
};

// Writes the input to a temporary file named after this process and runs the built dib2png tool on
// it, with standard error merged into standard output. It returns the status from pclose together
// with everything the tool printed.
TToolRun Convert(const Bytes& input, const fs::path& png) {
  const fs::path dir = fs::temp_directory_path() / ("dib2png_test_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path in = dir / "input";
  std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
  const std::string cmd = std::string(QUELLRUN_BINARY_DIR) + "/tools/dib2png " + in.string() + " " + png.string() + " 2>&1";
  TToolRun r{0, ""};
  FILE* p = ::popen(cmd.c_str(), "r");
  char buf[256];
  while (std::fgets(buf, sizeof buf, p)) r.Output += buf;
  r.Status = ::pclose(p);
  return r;
}

// Width and height from a PNG's header chunk.
std::pair<uint32_t, uint32_t> PngSize(const fs::path& png) {
  std::ifstream f(png, std::ios::binary);
  Bytes b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // Checks byte 1 of the signature and the first letter of the header chunk's type at offset 12.
  // Width and height are big-endian words at offsets 16 and 20.
  if (b.size() < 24 || b[1] != 'P' || b[12] != 'I') return {0, 0};
  auto be = [&](std::size_t i) { return (uint32_t{b[i]} << 24) | (uint32_t{b[i + 1]} << 16) | (uint32_t{b[i + 2]} << 8) | b[i + 3]; };
  return {be(16), be(20)};
}

// A 5x3 24-bit picture with a single pixel set in its bottom-right corner.
TDIB Sample() {
  TDIB d;
  d.SetSize(5, 3, 24);
  d.SetPixel(4, 2, 0xFF8000);
  return d;
}

}  // namespace

TEST(Dib2Png, ReadsPayloadsPictureDataAndBmpFiles) {
  const fs::path png = fs::temp_directory_path() / ("dib2png_out_" + std::to_string(::getpid()) + ".png");
  const Bytes payload = Sample().WritePicture();
  // Builds a BMP file header: "BM", then little-endian file size, a zero reserved word and pixel
  // offset 54. The offset is the 14-byte file header plus the 40-byte info header, with no palette
  // at 24 bits.
  Bytes bmp = {'B', 'M'};
  const uint32_t size = static_cast<uint32_t>(14 + payload.size());
  for (uint32_t v : {size, 0u, 54u})
    for (int i = 0; i < 4; ++i) bmp.push_back(static_cast<uint8_t>(v >> (8 * i)));
  bmp.insert(bmp.end(), payload.begin(), payload.end());
  // The same picture goes in three ways: as a bare payload, as Picture.Data with its class-name
  // prefix, and as a BMP file. Each must give a 5x3 PNG.
  for (const Bytes& input : {payload, Sample().WritePictureData(), bmp}) {
    fs::remove(png);
    const TToolRun r = Convert(input, png);
    EXPECT_EQ(r.Status, 0) << r.Output;
    EXPECT_EQ(PngSize(png), (std::pair<uint32_t, uint32_t>{5, 3}));
  }
  Bytes bad = payload;
  // Offset 14 of the payload is the bit-count field of its 40-byte header. The tool must then fail
  // and print exactly the picture's own error message.
  bad[14] = 2;  // bit count 2
  const TToolRun r = Convert(bad, png);
  EXPECT_NE(r.Status, 0);
  EXPECT_EQ(r.Output, "Bitcount in invalid (2)\n");
  fs::remove(png);
}
