// SPDX-License-Identifier: GPL-3.0-or-later
// qt_presenter.h -- the display on a Qt desktop: virtual display modes shown on a borderless
// window that covers the screen, each frame drawn by OpenGL as one textured quad in the
// frame's own pixel format (or, where no OpenGL context can be made, by a raster copy that
// gives the same picture), scaled with its aspect kept, at a steady 60 Hz.
#pragma once
#include <QObject>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/display/dx_draw.h"
#include "engine/display/frame_pacer.h"

namespace quellrun {

class TQtGLView;
class TQtRasterView;

class TQtPresenter : public QObject, public TDXDrawPresenter {
  Q_OBJECT
 public:
  // How frames reach the screen.
  enum class TPath {
    // OpenGL where a GPU draws it; the raster path where OpenGL is only a software
    // rasterizer (which costs more than the raster path) or cannot be had at all.
    Automatic,
    OpenGL,  // OpenGL whenever a context can be made, also a software one
    Raster,  // never OpenGL
  };
  struct TOptions {
    // Show the mode in the window as it is, instead of making the window cover the screen.
    bool Windowed = false;
    TPath Path = TPath::Automatic;
    friend bool operator==(const TOptions&, const TOptions&) = default;
  };

  // `window` is the game window; the presenter's view becomes its child, filling it.
  // `screen` names the screen a full-screen mode covers (the lobby's); none means the
  // window's own.
  TQtPresenter(QWidget* window, std::function<QScreen*()> screen, TOptions options);
  TQtPresenter(QWidget* window, std::function<QScreen*()> screen);
  ~TQtPresenter() override;

  // The usual sizes from 640 x 480 to 2560 x 1600 (4:3, 5:4, 16:10, 16:9) at 16 and 32 bits.
  static std::vector<TDisplayMode> VirtualDisplayModes();

  // The options may change until the display starts: the path counts when the view is made
  // (CreateDevice), Windowed when a mode is set.
  void SetOptions(const TOptions& options) { options_ = options; }
  const TOptions& Options() const { return options_; }

  // Makes the device and the view: OpenGL or raster as the options and the machine allow.
  std::unique_ptr<TDirectDraw> CreateDevice(bool directX7) override;
  TPixelFormat DesktopPixelFormat() const override { return PixelFormat888; }
  bool SetCooperativeLevel(const TCooperativeLevel& level) override;
  std::vector<TDisplayMode> DisplayModes() override { return VirtualDisplayModes(); }
  // Any virtual mode is set exactly; the desktop's real mode never changes. Full screen:
  // the window becomes a borderless window at the geometry of the screen (full-screen
  // state for a window manager as well). Either way it is raised and given the keyboard.
  bool SetDisplayMode(const TDisplayMode& mode) override;
  void RestoreDisplayMode() override;
  // Sleeps until the next 60 Hz beat. Where the swap of the OpenGL view is found to wait
  // for the screen's own 60 Hz vertical blank, the swap that follows does the waiting.
  void WaitForVerticalBlank() override;
  // Shows the frame: `dest` (in the coordinates of the mode's screen, or of the desktop
  // without a mode) is scaled with the mode's screen onto the window, aspect kept, black
  // bars around it.
  void Present(const TDirectDrawSurface& back, const TRect& dest) override;

  // The window system asks for the picture again (exposed, repainted): the game window
  // answers by presenting its last frame (TCustomDXDraw::Paint). Before the first frame,
  // or without an answer, the view shows black.
  std::function<void()> OnRepaint;

  bool UsesOpenGL() const;
  bool HasView() const;
  // The view that receives the keyboard (for tests and for forwarding focus).
  QWidget* ViewWidget() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class TQtGLView;
  friend class TQtRasterView;
  void MakeView();
  void CoverScreen();
  void TakeKeyboard();
  void Repaint();
  // Where `dest` lands in the view, in device pixels.
  QRect TargetRect(const TRect& dest) const;
  void Sleep(std::chrono::nanoseconds d);
  void NoteSwap();

  QPointer<QWidget> window_;
  std::function<QScreen*()> screen_;
  TOptions options_;
  TCooperativeLevel level_{};
  std::optional<TDisplayMode> mode_;
  QPointer<TQtGLView> gl_;       // the OpenGL view: a native child window, owned by
  QPointer<QWidget> container_;  // the widget that holds it
  QPointer<TQtRasterView> raster_;
  TFramePacer pacer_;
  bool vsync_ = false;             // the swap waits for a 60 Hz vertical blank
  bool presentedSinceWait_ = false;
  std::chrono::steady_clock::time_point lastSwap_{};
  double swapIntervalAverage_ = 0;  // ms, smoothed
  bool repainting_ = false;
};

}  // namespace quellrun
