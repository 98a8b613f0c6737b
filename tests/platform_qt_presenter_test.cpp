// SPDX-License-Identifier: GPL-3.0-or-later
// platform_qt_presenter_test.cpp -- the Qt presenter on a real X server (Xvfb): the frame
// lands on the screen with its aspect kept and black bars, and the OpenGL path and the
// raster path show the same picture. Screenshots go to the test's folder.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "engine/display/present_geometry.h"
#include "platform/qt/qt_presenter.h"
#include "xvfb_server.h"

using namespace quellrun;
using quellrun::testing::TXvfb;

namespace {

TXvfb* server = nullptr;
const QString kShots = QStringLiteral(QUELLRUN_BINARY_DIR "/tests/screenshots");

// A 5-6-5 frame with sharp edges: tiles of colours on black, a one-pixel grid of white
// lines every 64 pixels, and a red frame around the border.
struct TFrame {
  TDirectDraw device{PixelFormat565};
  TDirectDrawSurface surface{&device};
  TFrame() {
    surface.SetSystemMemory(true);
    surface.CreateSized(1280, 1024);
    const uint32_t colours[] = {0x07E0, 0x001F, 0xFFE0, 0x8410, 0xF81F};
    for (int ty = 0; ty < 32; ++ty)
      for (int tx = 0; tx < 40; ++tx)
        if ((tx * 7 + ty * 3) % 4 == 0) surface.FillRect(Bounds(tx * 32 + 4, ty * 32 + 4, 24, 24), colours[(tx + ty) % 5]);
    for (int i = 0; i < 1280; i += 64) surface.FillRect(Bounds(i, 0, 1, 1024), 0xFFFF);
    for (int i = 0; i < 1024; i += 64) surface.FillRect(Bounds(0, i, 1280, 1), 0xFFFF);
    for (const TRect& r : {Bounds(0, 0, 1280, 2), Bounds(0, 1022, 1280, 2), Bounds(0, 0, 2, 1024), Bounds(1278, 0, 2, 1024)})
      surface.FillRect(r, 0xF800);
  }
};

// Shows the frame in a borderless window of w x h at the screen's corner through one path,
// and answers the screenshot of that corner; a null image when the path cannot be had.
QImage Show(TQtPresenter::TPath path, int w, int h) {
  static TFrame frame;
  QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
  window.setGeometry(0, 0, w, h);
  TQtPresenter presenter(&window, nullptr, TQtPresenter::TOptions{true, path});
  window.show();
  presenter.CreateDevice(true);
  if (path == TQtPresenter::TPath::OpenGL && !presenter.UsesOpenGL()) return {};
  presenter.SetCooperativeLevel(TCooperativeLevel{true, false, true});
  presenter.SetDisplayMode(TDisplayMode{1280, 1024, 16});
  presenter.OnRepaint = [&] { presenter.Present(frame.surface, Bounds(0, 0, 1280, 1024)); };
  QElapsedTimer t;
  t.start();
  QImage shot;
  // Presented again until the screen shows it (the window system maps windows in its own time).
  while (t.elapsed() < 10000) {
    presenter.Present(frame.surface, Bounds(0, 0, 1280, 1024));
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    shot = server->Screenshot().copy(0, 0, w, h);
    const TRect fit = AspectFitRect(w, h, 1280, 1024);
    if (!shot.isNull() && shot.pixelColor(fit.Left + fit.Width() / 2, fit.Top + 1) == QColor(255, 0, 0)) break;
  }
  return shot;
}

int MaxDifference(const QImage& a, const QImage& b) {
  int worst = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
    }
  return worst;
}

struct Case {
  int w, h;
  TRect fit;
};

class QtPresenter : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    if (server == nullptr) GTEST_SKIP() << "Xvfb, xwd or xdotool is not installed (scripts/setup.sh installs them)";
  }
};

TEST_P(QtPresenter, RasterShowsTheFrameWithItsAspectAndBlackBars) {
  const Case c = GetParam();
  const QImage shot = Show(TQtPresenter::TPath::Raster, c.w, c.h);
  ASSERT_FALSE(shot.isNull());
  shot.save(kShots + QStringLiteral("/presenter_raster_%1x%2.png").arg(c.w).arg(c.h));
  // The red border of the frame lies on the fit's edges; outside them all is black.
  const QColor red(255, 0, 0), black(0, 0, 0);
  EXPECT_EQ(shot.pixelColor(c.fit.Left, c.h / 2 + 5), red);
  EXPECT_EQ(shot.pixelColor(c.fit.Right - 1, c.h / 2 + 5), red);
  EXPECT_EQ(shot.pixelColor(c.w / 2 + 5, c.fit.Top), red);
  EXPECT_EQ(shot.pixelColor(c.w / 2 + 5, c.fit.Bottom - 1), red);
  if (c.fit.Left > 0) {
    EXPECT_EQ(shot.pixelColor(c.fit.Left - 1, c.h / 2), black);
    EXPECT_EQ(shot.pixelColor(c.fit.Right, c.h / 2), black);
    EXPECT_EQ(shot.pixelColor(0, 0), black);
  }
}

TEST_P(QtPresenter, OpenGLAndRasterShowTheSamePicture) {
  const Case c = GetParam();
  const QImage gl = Show(TQtPresenter::TPath::OpenGL, c.w, c.h);
  if (gl.isNull()) GTEST_SKIP() << "no OpenGL context can be made on this X server";
  const QImage raster = Show(TQtPresenter::TPath::Raster, c.w, c.h);
  gl.save(kShots + QStringLiteral("/presenter_opengl_%1x%2.png").arg(c.w).arg(c.h));
  // Texture filtering works to 8 bits of weight, as the raster path does, but rounds its own way.
  EXPECT_LE(MaxDifference(gl, raster), 3);
}

INSTANTIATE_TEST_SUITE_P(Screens, QtPresenter,
                         ::testing::Values(Case{1920, 1080, TRect{285, 0, 1635, 1080}},  // sharp bilinear
                                           Case{1280, 1024, TRect{0, 0, 1280, 1024}},    // as it is
                                           Case{2560, 2048, TRect{0, 0, 2560, 2048}}),   // nearest, twice
                         [](const ::testing::TestParamInfo<Case>& i) {
                           return std::to_string(i.param.w) + "x" + std::to_string(i.param.h);
                         });

}  // namespace

int main(int argc, char** argv) {
  // Mesa's software driver, once unloaded at exit, leaves allocations a leak checker can no
  // longer trace to it; kept loaded, they stay reachable. Nothing happens where it is absent.
  dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
  std::optional<TXvfb> xvfb;
  if (TXvfb::Installed()) {
    xvfb.emplace(std::vector<std::string>{"2560x2048x24"});
    if (xvfb->Ok()) {
      server = &*xvfb;
      setenv("DISPLAY", xvfb->Display().c_str(), 1);
      setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
  }
  QDir().mkpath(kShots);
  // Without a server the tests skip; Qt still needs an application.
  if (server == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
