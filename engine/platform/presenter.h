// SPDX-License-Identifier: GPL-3.0-or-later
// presenter.h -- what the display needs of the platform: the drawing device, the screen's
// modes and format, the vertical blank, and showing a finished frame.
#pragma once
#include <memory>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/picture/draw_surface.h"

namespace quellrun {

// Cooperative level asked for at start-up.
struct TCooperativeLevel {
  bool FullScreen = false;  // exclusive, full screen, mode-X allowed
  bool NoWindowChanges = false;
  bool AllowReboot = false;
  friend constexpr bool operator==(const TCooperativeLevel&, const TCooperativeLevel&) = default;
};

// The presentation interface: the window the display lives in and the screen it shows
// frames on. The platform layer implements it (platform/qt for the program, a recording
// presenter in platform/null for tests).
class TDXDrawPresenter {
 public:
  virtual ~TDXDrawPresenter() = default;
  // Makes the drawing device (directX7: the stored options ask for the newer interfaces);
  // null when it cannot be made. May raise "%s not loaded" (EEngineError) when the display
  // library is missing, or EDirectDrawError "Necessary since DirectX 7" ("... 6") when the
  // device lacks the interfaces asked for.
  virtual std::unique_ptr<TDirectDraw> CreateDevice(bool directX7) = 0;
  // The screen's current format (used when not in full-screen mode).
  virtual TPixelFormat DesktopPixelFormat() const = 0;
  virtual bool SetCooperativeLevel(const TCooperativeLevel& level) = 0;
  // Display modes offered, in any order.
  virtual std::vector<TDisplayMode> DisplayModes() = 0;
  // Sets a mode (full screen): the window then covers the whole screen of that mode.
  virtual bool SetDisplayMode(const TDisplayMode& mode) = 0;
  // Gives the desktop its own mode back when the display stops.
  virtual void RestoreDisplayMode() = 0;
  // Waits for the beginning of the next vertical blank, sleeping, never spinning.
  virtual void WaitForVerticalBlank() = 0;
  // Shows the finished back surface; dest is the destination on the screen (screen
  // coordinates), which may extend beyond it.
  virtual void Present(const TDirectDrawSurface& back, const TRect& dest) = 0;
};

}  // namespace quellrun
