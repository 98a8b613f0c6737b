// SPDX-License-Identifier: GPL-3.0-or-later
// dx_draw.h -- the display component (TCustomDXDraw/TDXDraw): options, display-mode choice,
// start-up and tear-down with notifications, loss handling and frame presentation through the
// platform's presenter (engine/platform/presenter.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/picture/draw_surface.h"
#include "engine/core/engine_error.h"
#include "engine/core/geometry.h"
#include "engine/platform/presenter.h"

namespace quellrun {

class TCustomDXDraw;

// Display component errors ("Form not found", "Display mode cannot be changed ...", ...).
class EDXDrawError : public EEngineError {
 public:
  using EEngineError::EEngineError;
};

enum class TDXDrawOption : uint32_t {
  doFullScreen,
  doNoWindowChange,
  doAllowReboot,
  doWaitVBlank,
  doAllowPalette256,
  doSystemMemory,
  doStretch,
  doCenter,
  doFlip,
  do3D,
  doDirectX7Mode,
  doRetainedMode,
  doHardware,
  doSelectDriver,
  doZBuffer,
};

// A set of display options.
class TDXDrawOptions {
 public:
  constexpr TDXDrawOptions() = default;
  constexpr TDXDrawOptions(std::initializer_list<TDXDrawOption> options) {
    for (auto o : options) Include(o);
  }
  constexpr bool Has(TDXDrawOption o) const { return (bits_ & Bit(o)) != 0; }
  constexpr void Include(TDXDrawOption o) { bits_ |= Bit(o); }
  constexpr void Exclude(TDXDrawOption o) { bits_ &= ~Bit(o); }
  constexpr uint32_t Bits() const { return bits_; }
  friend constexpr bool operator==(const TDXDrawOptions&, const TDXDrawOptions&) = default;

 private:
  static constexpr uint32_t Bit(TDXDrawOption o) { return 1u << static_cast<uint32_t>(o); }
  uint32_t bits_ = 0;
};

// The stored options of a new component.
inline constexpr TDXDrawOptions DefaultDXDrawOptions{
    TDXDrawOption::doAllowReboot, TDXDrawOption::doWaitVBlank,  TDXDrawOption::doCenter,
    TDXDrawOption::doDirectX7Mode, TDXDrawOption::doHardware, TDXDrawOption::doSelectDriver};

// The effective options computed from stored ones (the display's option rules).
TDXDrawOptions ComputeEffectiveOptions(TDXDrawOptions stored);

// What the display tells its listeners (values 0..7).
enum class TDXDrawNotifyType : int32_t {
  DisplayGone = 0,
  DisplayStarting = 1,
  DisplayStarted = 2,
  SurfaceStarted = 3,
  DisplayStopping = 4,
  SurfaceStopping = 5,
  SurfacesRestored = 6,
  SurfaceResized = 7,
};

using TDXDrawNotifyEvent = std::function<void(TCustomDXDraw& sender, TDXDrawNotifyType kind)>;

// One display mode of the mode list.
using TDXDrawDisplayMode = TDisplayMode;

// The display mode wanted in full-screen mode, and the device's mode list.
class TDXDrawDisplay {
 public:
  explicit TDXDrawDisplay(TCustomDXDraw& owner) : owner_(owner) {}

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  int32_t BitCount() const { return bitCount_; }
  void SetWidth(int32_t v) { width_ = v < 0 ? 0 : v; }
  void SetHeight(int32_t v) { height_ = v < 0 ? 0 : v; }
  // Only 8, 16, 24 or 32; any other value raises EDirectDrawError
  // "It should be either of 8 or 16 or 24 or 32".
  void SetBitCount(int32_t v);
  bool FixedBitCount = true;
  bool FixedRatio = true;
  bool FixedSize = false;

  // The device's modes sorted by width, height, bit count (read on first use while the
  // display runs; cleared when it stops).
  const std::vector<TDisplayMode>& Modes();
  int32_t Count() { return static_cast<int32_t>(Modes().size()); }
  void ClearModes() { modes_.clear(); modesRead_ = false; }

  // Algorithm of the mode choice: exact mode, then the ratio search (FixedRatio), then the
  // plain search. True when a mode was set; Width, Height, BitCount then hold it.
  bool DynSetSize(int32_t width, int32_t height, int32_t bitCount);

 private:
  bool SetMode(const TDisplayMode& mode);
  bool Search(int32_t width, int32_t height, int32_t bitCount, bool ratio);

  TCustomDXDraw& owner_;
  int32_t width_ = 640;
  int32_t height_ = 480;
  int32_t bitCount_ = 8;
  std::vector<TDisplayMode> modes_;
  bool modesRead_ = false;
};

class TDXDrawDriver;

// The display component logic. Its enclosing window is the first form among its owners;
// the presenter is that window's presentation interface.
class TCustomDXDraw : public TComponent {
 public:
  // Without an owner form StartDisplay fails with "Form not found"; without a presenter
  // the device cannot be made ("DirectDraw cannot be initialized").
  explicit TCustomDXDraw(TComponent* owner = nullptr, TDXDrawPresenter* presenter = nullptr);
  virtual ~TCustomDXDraw();  // StopDisplay, then DisplayGone
  TCustomDXDraw(const TCustomDXDraw&) = delete;
  TCustomDXDraw& operator=(const TCustomDXDraw&) = delete;

  TDXDrawPresenter* Presenter() const { return presenter_; }

  // Stored settings.
  bool AutoInitialize = true;
  bool AutoSize = true;
  TDXDrawDisplay& Display() { return display_; }
  TDXDrawOptions Options() const { return options_; }
  // While running, only doWaitVBlank, doStretch and doCenter change in the effective options.
  void SetOptions(TDXDrawOptions options);
  TDXDrawOptions EffectiveOptions() const { return nowOptions_; }

  // Events raised during start-up, restore and tear-down.
  std::function<void()> OnInitializing;
  std::function<void()> OnInitialize;
  std::function<void()> OnInitializeSurface;
  std::function<void()> OnRestoreSurface;
  std::function<void()> OnFinalizeSurface;
  std::function<void()> OnFinalize;

  // Control geometry: bounds in screen coordinates. With AutoSize every change requests
  // that size for the back surface. Once a full-screen start has set a mode, the control
  // covers that mode's screen: (0, 0, mode width, mode height).
  void SetBounds(const TRect& screenBounds);
  // Requests a back surface size (the surface-size change algorithm).
  void SetSize(int32_t width, int32_t height);
  int32_t SurfaceWidth() const;
  int32_t SurfaceHeight() const;

  // Called after the component was read from the stored layout: sends SurfaceResized.
  void Loaded();
  // Called when the enclosing window is shown: the first call starts the display when
  // AutoInitialize is set (a failure propagates; no later call retries).
  void WindowShown();
  // Called when the window system asks the control to repaint: presents the last frame
  // again without waiting for the vertical blank.
  void Paint();

  void StartDisplay();
  void StopDisplay();
  // True when running, not updating, the back surface exists and neither surface is lost;
  // lost surfaces are first restored.
  bool CanDrawNow();
  // Shows the back surface through the presentation interface (when CanDrawNow).
  void PresentFrame();
  void RestoreSurfaces();

  TDirectDraw* DDraw() const { return device_.get(); }
  TDirectDrawSurface* Primary() const { return primary_.get(); }
  TDirectDrawSurface* BackSurface() const { return surface_.get(); }

  bool Started() const { return started_; }
  bool Initialized() const { return initialized_; }  // running
  bool Updating() const { return updating_; }

  // Listener registration: register replaces an earlier entry of the same owner, appends,
  // and calls the callback at once (SurfaceResized; then DisplayStarted, SurfaceStarted,
  // SurfacesRestored as the display's state allows). Notifications go from the last
  // registered to the first.
  void RegisterNotifyEvent(const void* owner, TDXDrawNotifyEvent callback);
  // Removes the entry, then calls it with SurfaceStopping (surfaces ready) and
  // DisplayStopping (running).
  void UnRegisterNotifyEvent(const void* owner);
  int32_t NotifyEventCount() const { return static_cast<int32_t>(listeners_.size()); }

  // The destination rectangle of PresentFrame on the screen (doStretch, doCenter).
  TRect PresentRect() const;

 protected:
  void NotifyEventList(TDXDrawNotifyType kind);

 private:
  friend class TDXDrawDisplay;
  friend class TDXDrawDriver;
  friend class TDXDrawDriverBlt;
  void MakeBackSurface();
  void Fire(const std::function<void()>& event) {
    if (event) event();
  }

  struct TListener {
    const void* Owner;
    TDXDrawNotifyEvent Callback;
  };

  TDXDrawPresenter* presenter_;
  TDXDrawDisplay display_;
  TDXDrawOptions options_ = DefaultDXDrawOptions;
  TDXDrawOptions nowOptions_;
  TRect bounds_{};
  int32_t surfaceWidth_ = 0;
  int32_t surfaceHeight_ = 0;
  std::unique_ptr<TDXDrawDriver> driver_;
  std::unique_ptr<TDirectDraw> device_;
  std::unique_ptr<TDirectDrawSurface> primary_;
  std::unique_ptr<TDirectDrawSurface> surface_;
  std::vector<TListener> listeners_;
  bool started_ = false;
  bool initialized_ = false;
  bool updating_ = false;
  bool surfacesReady_ = false;
  bool calledDoInitialize_ = false;
  bool startAttempted_ = false;
  bool shownOnce_ = false;
  int32_t offNotifyRestore_ = 0;
};

// The display component placed on the game window.
class TDXDraw : public TCustomDXDraw {
 public:
  using TCustomDXDraw::TCustomDXDraw;
};

// Message texts of the display.
inline constexpr std::string_view SDXDrawFormNotFound = "Form not found";
inline constexpr std::string_view SDisplayModeChange = "Display mode cannot be changed (%dx%d %dbit)";
inline constexpr std::string_view SDisplayBitCountInvalid = "It should be either of 8 or 16 or 24 or 32";
inline constexpr std::string_view SNecessaryDirectX7 = "Necessary since DirectX 7";
inline constexpr std::string_view SNecessaryDirectX6 = "Necessary since DirectX 6";

}  // namespace quellrun
