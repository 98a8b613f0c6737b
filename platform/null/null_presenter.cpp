// SPDX-License-Identifier: GPL-3.0-or-later
// null_presenter.cpp -- the recording presenter of the tests.
#include "platform/null/null_presenter.h"

#include <algorithm>

namespace quellrun {

TTestDXDrawPresenter::TTestDXDrawPresenter() {
  // Ten modes: all five sizes at 16 bits, then all five at 32.
  for (std::int32_t bc : {16, 32})
    for (auto [w, h] : {std::pair{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}, {1600, 1200}})
      Modes.push_back(TDisplayMode{w, h, bc});
}

std::unique_ptr<TDirectDraw> TTestDXDrawPresenter::CreateDevice(bool directX7) {
  // The checks run in this order: a missing library throws even when the device is also refused or
  // lacks its interfaces.
  if (!MissingLibrary.empty()) throw EEngineError(FormatMessage(SNotLoaded, {MissingLibrary}));
  if (DeviceRefused) return nullptr;
  if (MissingInterfaces)
    throw EDirectDrawError(std::string(directX7 ? SNecessaryDirectX7 : SNecessaryDirectX6));
  auto d = std::make_unique<TDirectDraw>(DesktopFormat, VideoMemoryBytes);
  d->SetPrimaryRefused(PrimaryRefused);
  d->SetSystemMemoryExhausted(SystemMemoryExhausted);
  // Kept as a plain pointer only; the returned unique_ptr owns the device.
  Device = d.get();
  return d;
}

bool TTestDXDrawPresenter::SetCooperativeLevel(const TCooperativeLevel& level) {
  Level = level;
  return true;
}

bool TTestDXDrawPresenter::SetDisplayMode(const TDisplayMode& mode) {
  // Every request is recorded, failed ones included; a mode not in Modes fails and leaves
  // CurrentMode as it was.
  ModeRequests.push_back(mode);
  if (std::find(Modes.begin(), Modes.end(), mode) == Modes.end()) return false;
  CurrentMode = mode;
  return true;
}

void TTestDXDrawPresenter::RestoreDisplayMode() { CurrentMode.reset(); }

void TTestDXDrawPresenter::Present(const TDirectDrawSurface& back, const TRect& dest) {
  ++Presents;
  LastDest = dest;
  LastSurface = &back;
  if (!HashFrames) return;
  // The 64-bit FNV-1a offset basis; the multiplier below is the FNV prime.
  std::uint64_t h = 1469598103934665603ull;
  // Only Width times bytes per pixel is hashed per row, so padding past the visible pixels leaves
  // the hash unchanged; e.g. 640 pixels at 4 bytes give 2560 bytes a row.
  const std::size_t rowBytes = static_cast<std::size_t>(back.Width()) * back.PixelFormat().BytesPerPixel();
  for (std::int32_t y = 0; y < back.Height(); ++y) {
    const std::uint8_t* row = back.ScanLine(y);
    // A row that cannot be had ends the hash early, with the rows read so far.
    if (!row) break;
    for (std::size_t i = 0; i < rowBytes; ++i) h = (h ^ row[i]) * 1099511628211ull;
  }
  LastFrameHash = h;
}

}  // namespace quellrun
