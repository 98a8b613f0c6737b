// SPDX-License-Identifier: GPL-3.0-or-later
// platform_qt_text_painter_test.cpp -- text and panels drawn with Qt onto an engine surface:
// on its own pixels, within the boxes asked for, in the surface's own format, and markup
// shown as the characters it is made of.
#include <QGuiApplication>

#include <gtest/gtest.h>

#include "engine/picture/draw_surface.h"
#include "platform/qt/qt_text_painter.h"

using namespace quellrun;

namespace {

// Pixels of `s` that differ from `background`, and whether any of them lie outside `box`.
struct TChange {
  int inside = 0;
  int outside = 0;
};
TChange Changed(TDirectDrawSurface& s, std::uint32_t background, const TRect& box) {
  TChange c;
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x) {
      if (s.ReadPixel(x, y) == background) continue;
      const bool in = x >= box.Left && x < box.Right && y >= box.Top && y < box.Bottom;
      (in ? c.inside : c.outside)++;
    }
  return c;
}

}  // namespace

TEST(QtTextPainter, DrawsTextAndPanelsOnTheSurfacesOwnPixels) {
  for (const TPixelFormat format : {PixelFormat565, PixelFormat888}) {
    SCOPED_TRACE(format.BitCount);
    TDirectDraw device(format);
    TDirectDrawSurface s(&device);
    s.CreateSized(200, 60);
    const std::uint32_t black = s.MatchColor(MakeColor(0, 0, 0));
    ASSERT_TRUE(s.FillSolid(black));
    TQtTextPainter painter;

    // White text in its box changes pixels there and nowhere else (its shadow is black).
    const TRect textBox{10, 10, 190, 40};
    TOverlayItem text;
    text.Box = textBox;
    text.Colour = MakeColor(255, 255, 255);
    text.Text = "Вася";
    text.PixelSize = 20;
    ASSERT_TRUE(painter.Draw(s, std::span(&text, 1)));
    const TChange c = Changed(s, black, textBox);
    EXPECT_GT(c.inside, 20);
    EXPECT_EQ(c.outside, 0);
    EXPECT_EQ(s.ReadPixel(0, 0), black);

    // A half-transparent red panel over black gives half-bright red, in the surface's format.
    ASSERT_TRUE(s.FillSolid(black));
    TOverlayItem panel;
    panel.Kind = TOverlayItem::TKind::Panel;
    panel.Box = {0, 0, 20, 20};
    panel.Colour = MakeColor(255, 0, 0);
    panel.Opacity = 128;
    ASSERT_TRUE(painter.Draw(s, std::span(&panel, 1)));
    EXPECT_EQ(s.ReadPixel(5, 5), s.MatchColor(MakeColor(128, 0, 0)));
    EXPECT_EQ(s.ReadPixel(25, 25), black);
  }
}

TEST(QtTextPainter, MarkupIsDrawnAsItsCharacters) {
  TQtTextPainter painter;
  // Rich text would render "<b>x</b>" as a bold x, narrower than the eight characters.
  EXPECT_GT(painter.TextWidth("<b>x</b>", 20, false), 4 * painter.TextWidth("x", 20, true));
}

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
