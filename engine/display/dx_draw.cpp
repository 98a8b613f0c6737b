// SPDX-License-Identifier: GPL-3.0-or-later
// dx_draw.cpp -- the display component: option rules, mode choice, start-up and tear-down order,
// loss handling, listener notifications and frame presentation.
#include "engine/display/dx_draw.h"

#include <algorithm>
#include <string>

namespace quellrun {

using O = TDXDrawOption;

// Options that cannot apply are dropped. The defaults {AllowReboot, WaitVBlank, Center,
// DirectX7Mode, Hardware, SelectDriver} lose AllowReboot (not full-screen) and DirectX7Mode,
// Hardware and SelectDriver (no do3D), which leaves {WaitVBlank, Center}.
TDXDrawOptions ComputeEffectiveOptions(TDXDrawOptions o) {
  if (!o.Has(O::doFullScreen)) {
    o.Exclude(O::doNoWindowChange);
    o.Exclude(O::doAllowReboot);
    o.Exclude(O::doAllowPalette256);
    o.Exclude(O::doFlip);
  }
  if (!o.Has(O::do3D)) {
    o.Exclude(O::doDirectX7Mode);
    o.Exclude(O::doRetainedMode);
    o.Exclude(O::doHardware);
    o.Exclude(O::doSelectDriver);
    o.Exclude(O::doZBuffer);
  }
  if (o.Has(O::doSystemMemory)) o.Exclude(O::doFlip);
  if (o.Has(O::doDirectX7Mode)) o.Exclude(O::doRetainedMode);
  // doHardware is removed unconditionally, so the effective options never hold it.
  o.Exclude(O::doHardware);
  return o;
}

// ---------------------------------------------------------------------------------------
// Presentation strategy. Only copying presentation is built: flipping is never effective
// with the game's options, and a component asking for it presents by copy as well.

class TDXDrawDriver {
 public:
  // The owner holds the driver in driver_ and resets it in StopDisplay, so the reference never
  // outlives the owner.
  explicit TDXDrawDriver(TCustomDXDraw& owner) : owner_(owner) {}
  virtual ~TDXDrawDriver() = default;
  virtual void Present(bool waitVBlank) = 0;

 protected:
  TCustomDXDraw& owner_;
};

class TDXDrawDriverBlt : public TDXDrawDriver {
 public:
  using TDXDrawDriver::TDXDrawDriver;
  // Does nothing without a presenter or a back surface. Otherwise the whole back surface goes to
  // PresentRect, optionally after the vertical blank.
  void Present(bool waitVBlank) override {
    TDXDrawPresenter* p = owner_.presenter_;
    if (!p || !owner_.surface_) return;
    if (waitVBlank) p->WaitForVerticalBlank();
    p->Present(*owner_.surface_, owner_.PresentRect());
  }
};

// ---------------------------------------------------------------------------------------
// TDXDrawDisplay

void TDXDrawDisplay::SetBitCount(int32_t v) {
  // A rejected value leaves the stored bit count unchanged.
  if (v != 8 && v != 16 && v != 24 && v != 32) throw EDirectDrawError(std::string(SDisplayBitCountInvalid));
  bitCount_ = v;
}

// The list is read once and cached until ClearModes. Without a presenter it stays empty and
// unread, so a later call tries again.
const std::vector<TDisplayMode>& TDXDrawDisplay::Modes() {
  if (!modesRead_ && owner_.presenter_) {
    modes_ = owner_.presenter_->DisplayModes();
    std::sort(modes_.begin(), modes_.end(), [](const TDisplayMode& a, const TDisplayMode& b) {
      if (a.Width != b.Width) return a.Width < b.Width;
      if (a.Height != b.Height) return a.Height < b.Height;
      return a.BitCount < b.BitCount;
    });
    modesRead_ = true;
  }
  return modes_;
}

// The stored mode and the device's pixel format change only when the presenter accepted the mode.
bool TDXDrawDisplay::SetMode(const TDisplayMode& mode) {
  if (!owner_.presenter_ || !owner_.presenter_->SetDisplayMode(mode)) return false;
  width_ = mode.Width;
  height_ = mode.Height;
  bitCount_ = mode.BitCount;
  if (owner_.device_) owner_.device_->SetPixelFormat(PixelFormatForBitCount(mode.BitCount));
  return true;
}

bool TDXDrawDisplay::Search(int32_t width, int32_t height, int32_t bitCount, bool ratio) {
  const TDisplayMode* choice = nullptr;
  for (const TDisplayMode& m : Modes()) {
    // Same-ratio test by cross multiplication in 64 bits. Asking for 640x480, a 1024x768 mode
    // passes because 1024*480 and 640*768 are both 491520.
    if (ratio && int64_t{m.Width} * height != int64_t{width} * m.Height) continue;
    if (FixedSize) {
      if (m.Width != width || m.Height != height) continue;
    } else if (m.Width < width || m.Height < height) {
      continue;
    }
    if (FixedBitCount) {
      if (m.BitCount != bitCount) continue;
    } else if ((m.BitCount <= 8 || bitCount <= 8) && m.BitCount < bitCount) {
      continue;
    }
    // Modes are sorted, so later candidates are never narrower. This keeps the first acceptable
    // size and lets only equal sizes replace it, so among those the highest bit count wins.
    if (!choice || (m.Width <= choice->Width && m.Height <= choice->Height)) choice = &m;
  }
  if (!choice) return false;
  TDisplayMode chosen = *choice;
  // If the chosen size also exists at the requested bit count, that count is used instead.
  if (chosen.BitCount != bitCount) {
    for (const TDisplayMode& m : Modes())
      if (m.Width == chosen.Width && m.Height == chosen.Height && m.BitCount == bitCount) {
        chosen.BitCount = bitCount;
        break;
      }
  }
  return SetMode(chosen);
}

// Invalid arguments return false before any mode is tried.
bool TDXDrawDisplay::DynSetSize(int32_t width, int32_t height, int32_t bitCount) {
  if (width <= 0 || height <= 0) return false;
  if (bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32) return false;
  if (SetMode(TDisplayMode{width, height, bitCount})) return true;
  if (FixedRatio && Search(width, height, bitCount, true)) return true;
  return Search(width, height, bitCount, false);
}

// ---------------------------------------------------------------------------------------
// TCustomDXDraw

TCustomDXDraw::TCustomDXDraw(TComponent* owner, TDXDrawPresenter* presenter)
    : TComponent(owner), presenter_(presenter), display_(*this), nowOptions_(ComputeEffectiveOptions(options_)) {}

// Listeners hear DisplayGone even when the display never started.
TCustomDXDraw::~TCustomDXDraw() {
  try {
    StopDisplay();
  } catch (...) {
    // A listener failing during tear-down must not escape a destructor.
  }
  try {
    NotifyEventList(TDXDrawNotifyType::DisplayGone);
  } catch (...) {
  }
}

// While running, options other than the three below wait until StopDisplay recomputes the
// effective set from the stored one.
void TCustomDXDraw::SetOptions(TDXDrawOptions options) {
  options_ = options;
  if (initialized_) {
    for (O o : {O::doWaitVBlank, O::doStretch, O::doCenter}) {
      if (options.Has(o))
        nowOptions_.Include(o);
      else
        nowOptions_.Exclude(o);
    }
  } else {
    nowOptions_ = ComputeEffectiveOptions(options_);
  }
}

int32_t TCustomDXDraw::SurfaceWidth() const {
  // Before start, or with an empty surface, this reports the requested size, which may still be 0.
  return initialized_ && surface_ && !surface_->IsEmpty() ? surface_->Width() : surfaceWidth_;
}

int32_t TCustomDXDraw::SurfaceHeight() const {
  return initialized_ && surface_ && !surface_->IsEmpty() ? surface_->Height() : surfaceHeight_;
}

void TCustomDXDraw::SetBounds(const TRect& screenBounds) {
  bounds_ = screenBounds;
  if (AutoSize) SetSize(screenBounds.Width(), screenBounds.Height());
}

// The surface object is kept across rebuilds, and each side is at least 1 pixel.
void TCustomDXDraw::MakeBackSurface() {
  if (!surface_) surface_ = std::make_unique<TDirectDrawSurface>(device_.get());
  surface_->SetSystemMemory(nowOptions_.Has(O::doSystemMemory));
  try {
    // CreateSized asks for video memory first and falls back to system memory itself.
    surface_->CreateSized(std::max(1, surfaceWidth_), std::max(1, surfaceHeight_));
  } catch (const EDirectDrawSurfaceError&) {
    throw EDXDrawError(FormatMessage(SCannotMade, {"Surface"}));
  }
  // If the surface ended up in system memory, the effective options record it.
  if (surface_->SystemMemory()) nowOptions_.Include(O::doSystemMemory);
  surface_->FillSolid(0);
}

void TCustomDXDraw::SetSize(int32_t width, int32_t height) {
  // Ignored during start, stop and restore, and when the size is unchanged.
  if (updating_) return;
  if (width == SurfaceWidth() && height == SurfaceHeight()) return;
  if (initialized_) {
    surfaceWidth_ = std::max(1, width);
    surfaceHeight_ = std::max(1, height);
    // While this counter is above zero, a listener registering mid-rebuild is not told
    // SurfacesRestored.
    ++offNotifyRestore_;
    try {
      NotifyEventList(TDXDrawNotifyType::SurfaceStopping);
      if (surfacesReady_) {
        surfacesReady_ = false;
        Fire(OnFinalizeSurface);
      }
      MakeBackSurface();
      NotifyEventList(TDXDrawNotifyType::SurfaceStarted);
      surfacesReady_ = true;
      Fire(OnInitializeSurface);
    } catch (...) {
      --offNotifyRestore_;
      StopDisplay();
      throw;
    }
    --offNotifyRestore_;
  } else {
    // Stored as given, even 0 or negative; MakeBackSurface clamps it to 1 later.
    surfaceWidth_ = width;
    surfaceHeight_ = height;
  }
  // Sent whether or not the display runs.
  NotifyEventList(TDXDrawNotifyType::SurfaceResized);
}

void TCustomDXDraw::Loaded() { NotifyEventList(TDXDrawNotifyType::SurfaceResized); }

void TCustomDXDraw::WindowShown() {
  if (shownOnce_) return;
  // Set before starting, so a start that throws is not retried by later calls.
  shownOnce_ = true;
  if (AutoInitialize) StartDisplay();
}

void TCustomDXDraw::StartDisplay() {
  startAttempted_ = true;
  // Stopping first makes a second StartDisplay a restart. The form check comes after it, so a
  // failed check leaves the display stopped.
  StopDisplay();
  if (!FindOwnerForm()) throw EDXDrawError(std::string(SDXDrawFormNotFound));

  Fire(OnInitializing);
  started_ = true;
  // While set, SetSize, CanDrawNow and RestoreSurfaces return at once, so listeners cannot act on
  // a half-built display.
  updating_ = true;
  ++offNotifyRestore_;
  try {
    NotifyEventList(TDXDrawNotifyType::DisplayStarting);
    driver_ = std::make_unique<TDXDrawDriverBlt>(*this);
    // Device creation looks at the stored options, not the effective ones.
    if (presenter_) device_ = presenter_->CreateDevice(options_.Has(O::doDirectX7Mode));
    // Without a presenter device_ stays empty and start fails here.
    if (!device_) throw EDirectDrawError(FormatMessage(SCannotInitialized, {"DirectDraw"}));

    const bool fullScreen = nowOptions_.Has(O::doFullScreen);
    TCooperativeLevel level;
    if (fullScreen) {
      level.FullScreen = true;
      level.NoWindowChanges = nowOptions_.Has(O::doNoWindowChange);
      level.AllowReboot = nowOptions_.Has(O::doAllowReboot);
    }
    if (!presenter_->SetCooperativeLevel(level))
      throw EDirectDrawError(FormatMessage(SCannotInitialized, {"DirectDraw"}));

    // In windowed mode the primary takes the control's size, with bit count 0.
    TDisplayMode screen{bounds_.Width(), bounds_.Height(), 0};
    if (fullScreen) {
      if (!display_.DynSetSize(display_.Width(), display_.Height(), display_.BitCount()))
        throw EDXDrawError(FormatMessage(SDisplayModeChange, {std::to_string(display_.Width()),
                                                               std::to_string(display_.Height()),
                                                               std::to_string(display_.BitCount())}));
      screen = TDisplayMode{display_.Width(), display_.Height(), display_.BitCount()};
      device_->SetPixelFormat(PixelFormatForBitCount(display_.BitCount()));
      // The window now covers the screen of the chosen mode, and the control with it.
      bounds_ = Bounds(0, 0, screen.Width, screen.Height);
    } else {
      device_->SetPixelFormat(presenter_->DesktopPixelFormat());
    }

    // After a full-screen start the back surface thus takes the mode's size.
    if (AutoSize) {
      surfaceWidth_ = bounds_.Width();
      surfaceHeight_ = bounds_.Height();
    }

    primary_ = std::make_unique<TDirectDrawSurface>(device_.get());
    try {
      // With empty bounds the primary falls back to the back surface size.
      primary_->CreatePrimary(std::max(1, screen.Width > 0 ? screen.Width : surfaceWidth_),
                              std::max(1, screen.Height > 0 ? screen.Height : surfaceHeight_));
    } catch (const EDirectDrawSurfaceError&) {
      throw EDXDrawError(FormatMessage(SCannotMade, {"Primary Surface"}));
    }
    primary_->SetOwnClipRegion(true);  // the clip region bound to the control's window
    MakeBackSurface();

    updating_ = false;
    initialized_ = true;
  } catch (...) {
    // started_ is already true here, so StopDisplay releases whatever was made before the failure.
    --offNotifyRestore_;
    StopDisplay();
    throw;
  }

  // Listeners and events hear the start in this order. The counter drops last, so SurfacesRestored
  // comes only from the RestoreSurfaces call below.
  NotifyEventList(TDXDrawNotifyType::SurfaceResized);
  NotifyEventList(TDXDrawNotifyType::DisplayStarted);
  Fire(OnInitialize);
  calledDoInitialize_ = true;
  NotifyEventList(TDXDrawNotifyType::SurfaceStarted);
  surfacesReady_ = true;
  Fire(OnInitializeSurface);
  --offNotifyRestore_;

  RestoreSurfaces();
}

void TCustomDXDraw::StopDisplay() {
  // Stopping a display that is not started does nothing.
  if (!started_) return;
  if (surface_ && !surface_->IsEmpty()) {
    // The live size is kept so a restart rebuilds the back surface at the same size.
    surfaceWidth_ = surface_->Width();
    surfaceHeight_ = surface_->Height();
  }
  display_.ClearModes();
  updating_ = true;
  // Runs on both paths, so a throwing listener still leaves everything stopped. Surfaces are freed
  // and the display mode restored before the device goes.
  auto finish = [this] {
    started_ = false;
    initialized_ = false;
    surfacesReady_ = false;
    calledDoInitialize_ = false;
    nowOptions_ = ComputeEffectiveOptions(options_);
    driver_.reset();
    surface_.reset();
    primary_.reset();
    if (device_ && presenter_) presenter_->RestoreDisplayMode();
    device_.reset();  // frees whatever surface is still registered with it
    updating_ = false;
  };
  try {
    // This is the reverse of start-up. Each flag is cleared before its event, so an event that
    // stops the display again does not fire twice.
    if (surfacesReady_) {
      surfacesReady_ = false;
      Fire(OnFinalizeSurface);
    }
    NotifyEventList(TDXDrawNotifyType::SurfaceStopping);
    if (calledDoInitialize_) {
      calledDoInitialize_ = false;
      Fire(OnFinalize);
    }
    NotifyEventList(TDXDrawNotifyType::DisplayStopping);
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

// At most one restore is tried per call.
bool TCustomDXDraw::CanDrawNow() {
  if (!initialized_ || updating_ || !surface_ || !primary_) return false;
  if (primary_->IsLost() || surface_->IsLost()) {
    RestoreSurfaces();
    // Checked again because a listener of the restore may have stopped the display.
    return initialized_ && surface_ && primary_ && !primary_->IsLost() && !surface_->IsLost();
  }
  return true;
}

void TCustomDXDraw::PresentFrame() {
  if (!initialized_ || updating_ || !CanDrawNow()) return;
  // Waits for the vertical blank only when doWaitVBlank is effective.
  driver_->Present(nowOptions_.Has(O::doWaitVBlank));
}

void TCustomDXDraw::Paint() {
  if (!initialized_ || updating_ || !CanDrawNow()) return;
  driver_->Present(false);
}

// Example: a control 800x600 at (0,0) and a surface 640x480 give (80,60,720,540) with doCenter and
// (0,0,640,480) without it. A surface larger than the control gives negative offsets.
TRect TCustomDXDraw::PresentRect() const {
  const int32_t cw = bounds_.Width();
  const int32_t ch = bounds_.Height();
  if (nowOptions_.Has(O::doStretch)) return Bounds(bounds_.Left, bounds_.Top, cw, ch);
  const int32_t sw = SurfaceWidth();
  const int32_t sh = SurfaceHeight();
  TRect r = Bounds(bounds_.Left, bounds_.Top, sw, sh);
  if (nowOptions_.Has(O::doCenter)) {
    const int32_t dx = (cw - sw) / 2;
    const int32_t dy = (ch - sh) / 2;
    r = Bounds(r.Left + dx, r.Top + dy, sw, sh);
  }
  return r;
}

void TCustomDXDraw::RestoreSurfaces() {
  if (!initialized_ || updating_ || !primary_ || !surface_) return;
  // Keeps listeners that call CanDrawNow from restoring again recursively; the flag is reset on
  // both paths.
  updating_ = true;
  try {
    // Both surfaces are cleared and listeners told only when both report a successful restore.
    if (primary_->RestoreLost() && surface_->RestoreLost()) {
      primary_->FillSolid(0);
      surface_->FillSolid(0);
      NotifyEventList(TDXDrawNotifyType::SurfacesRestored);
      Fire(OnRestoreSurface);
    }
  } catch (...) {
    updating_ = false;
    throw;
  }
  updating_ = false;
}

void TCustomDXDraw::RegisterNotifyEvent(const void* owner, TDXDrawNotifyEvent callback) {
  // Each owner has at most one entry, and a replaced callback first hears the stopping
  // notifications.
  UnRegisterNotifyEvent(owner);
  listeners_.push_back(TListener{owner, callback});
  callback(*this, TDXDrawNotifyType::SurfaceResized);
  if (initialized_) {
    callback(*this, TDXDrawNotifyType::DisplayStarted);
    if (surfacesReady_) callback(*this, TDXDrawNotifyType::SurfaceStarted);
    // Skipped while a start or resize is still under way; that restore notice comes later through
    // the list.
    if (offNotifyRestore_ == 0) callback(*this, TDXDrawNotifyType::SurfacesRestored);
  }
}

void TCustomDXDraw::UnRegisterNotifyEvent(const void* owner) {
  auto it = std::find_if(listeners_.begin(), listeners_.end(), [owner](const TListener& l) { return l.Owner == owner; });
  if (it == listeners_.end()) return;
  // The callback is moved out before erasing, so it runs after its entry is already gone.
  TDXDrawNotifyEvent callback = std::move(it->Callback);
  listeners_.erase(it);
  if (surfacesReady_) callback(*this, TDXDrawNotifyType::SurfaceStopping);
  if (initialized_) callback(*this, TDXDrawNotifyType::DisplayStopping);
}

void TCustomDXDraw::NotifyEventList(TDXDrawNotifyType kind) {
  // From the last registered to the first; a listener may unregister itself (or others)
  // while being told.
  for (std::size_t i = listeners_.size(); i-- > 0;) {
    // A callback may have shrunk the list below this index; the copy keeps the running callback
    // alive if its entry is erased.
    if (i >= listeners_.size()) continue;
    TDXDrawNotifyEvent callback = listeners_[i].Callback;
    callback(*this, kind);
  }
}

}  // namespace quellrun
