// SPDX-License-Identifier: GPL-3.0-or-later
// null_presenter.h -- a presenter with no screen, for tests and benchmarks: a configurable
// mode list and device, and a record of what it was asked to do.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/display/dx_draw.h"

namespace quellrun {

class TTestDXDrawPresenter : public TDXDrawPresenter {
 public:
  // Offers 640 x 480 to 1600 x 1200 (4:3 and 5:4) at 16 and 32 bits.
  TTestDXDrawPresenter();

  std::unique_ptr<TDirectDraw> CreateDevice(bool directX7) override;
  TPixelFormat DesktopPixelFormat() const override { return DesktopFormat; }
  bool SetCooperativeLevel(const TCooperativeLevel& level) override;
  std::vector<TDisplayMode> DisplayModes() override { return Modes; }
  bool SetDisplayMode(const TDisplayMode& mode) override;
  void RestoreDisplayMode() override;
  void WaitForVerticalBlank() override { ++VBlankWaits; }
  void Present(const TDirectDrawSurface& back, const TRect& dest) override;

  // Configuration.
  std::vector<TDisplayMode> Modes;
  TPixelFormat DesktopFormat = PixelFormat888;
  std::size_t VideoMemoryBytes = std::size_t{64} << 20;
  bool DeviceRefused = false;
  std::string MissingLibrary;      // non-empty: "<name> not loaded"
  bool MissingInterfaces = false;  // the device lacks the interfaces asked for
  bool PrimaryRefused = false;
  bool SystemMemoryExhausted = false;
  bool HashFrames = true;  // false: LastFrameHash stays 0 (long runs of frames go faster)

  // Record.
  TDirectDraw* Device = nullptr;  // the last device made (owned by the display)
  TCooperativeLevel Level{};
  std::vector<TDisplayMode> ModeRequests;  // every SetDisplayMode asked for
  std::optional<TDisplayMode> CurrentMode;
  std::int32_t VBlankWaits = 0;
  std::int32_t Presents = 0;
  TRect LastDest{};
  const TDirectDrawSurface* LastSurface = nullptr;
  std::uint64_t LastFrameHash = 0;  // FNV-1a of the presented surface's pixels
};

}  // namespace quellrun
