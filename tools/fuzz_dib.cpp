// SPDX-License-Identifier: GPL-3.0-or-later
// fuzz_dib.cpp -- libFuzzer target for the stored picture reader: reads the input as a payload
// and as a Picture.Data value, expands and converts the pixels, writes the picture back.
// Not part of the normal build; see docs/fuzzing.md for the command.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/picture/dib.h"
#include "engine/picture/draw_surface.h"

using namespace quellrun;

namespace {

void Exercise(TDIB& dib) {
  if (dib.Empty()) return;
  (void)dib.PixelBytes();
  (void)dib.PixelColor(0, 0);
  (void)dib.PixelColor(dib.Width() - 1, dib.Height() - 1);
  const std::vector<uint8_t> out = dib.WritePicture();
  TDIB again;
  again.ReadPicture(out);  // what we write must read back
  // Load a corner into a 16-bit surface, keyed copy and rotate it.
  TDirectDraw dd(PixelFormat565, 1 << 20);
  TDirectDrawSurface s(&dd), d(&dd);
  const TRect r{0, 0, std::min(dib.Width(), 64), std::min(dib.Height(), 64)};
  s.LoadFromPicture(dib, r);
  s.SetKeyColor(s.MatchColor(0));
  d.CreateSized(48, 48);
  d.BlitRect(TRect{-3, -3, 40, 40}, r, &s, true);
  d.BlitRotated(24, 24, r.Width(), r.Height(), r, s, 0.5, 0.5, dib.Width() & 255, true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> bytes(data, size);
  try {
    TDIB dib;
    dib.ReadPicture(bytes);
    Exercise(dib);
  } catch (const EEngineError&) {
  }
  try {
    TDIB dib;
    dib.ReadPictureData(bytes);
    Exercise(dib);
  } catch (const EEngineError&) {
  }
  return 0;
}
