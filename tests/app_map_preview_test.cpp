// SPDX-License-Identifier: GPL-3.0-or-later
// app_map_preview_test.cpp -- the map preview's picture, its proportional placement and transparency.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <memory>

#include "app/lobby/map_preview.h"
#include "game/maps/map_file.h"

using namespace quellrun;

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "app_map_preview_test";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

const QColor kPanel(200, 30, 160);  // the panel's surface, seen through transparent pixels

// A panel with the preview at its inner top-left, as on the host's page.
struct TPanel {
  TPanel() {
    App();
    panel = std::make_unique<QWidget>();
    panel->resize(130, 130);
    QPalette p = panel->palette();
    p.setColor(QPalette::Window, kPanel);
    panel->setPalette(p);
    panel->setAutoFillBackground(true);
    preview = new TMapPreview(panel.get());
    preview->setGeometry(1, 1, 128, 128);
  }
  // The colour shown at preview coordinates (x, y).
  QColor At(int x, int y) {
    const QImage shot = panel->grab().toImage();
    return shot.pixelColor(x + 1, y + 1);
  }
  std::unique_ptr<QWidget> panel;
  TMapPreview* preview;
};

quellrun::TLobbyMap Read(const std::string& text) {
  quellrun::TMapTextReader reader = quellrun::TMapTextReader::FromBytes(text);
  return quellrun::ReadLobbyMap(reader);
}

TEST(MapPreview, StartsAsTheStoredBlackPictureWhollyTransparent) {
  TPanel t;
  EXPECT_EQ(t.preview->Picture().size(), QSize(129, 129));
  EXPECT_EQ(t.preview->Picture().format(), QImage::Format_RGB888);
  EXPECT_EQ(t.preview->Picture().pixelColor(64, 64), QColor(0, 0, 0));
  EXPECT_EQ(t.At(0, 0), kPanel);
  EXPECT_EQ(t.At(127, 127), kPanel);
}

TEST(MapPreview, PixelColoursFromTheMap) {
  TPanel t;
  t.preview->ShowMap(Read("2\n1\n#A \nB  \n"));
  const QImage& pic = t.preview->Picture();
  ASSERT_EQ(pic.size(), QSize(3, 2));
  EXPECT_EQ(pic.pixelColor(0, 0), QColor(166, 202, 240));
  EXPECT_EQ(pic.pixelColor(1, 0), QColor(0, 128, 0));
  EXPECT_EQ(pic.pixelColor(2, 0), QColor(0, 0, 0));
  EXPECT_EQ(pic.pixelColor(0, 1), QColor(166, 202, 240));  // "B" shows as a wall
}

TEST(MapPreview, SquareMapFillsTheAreaWithBlanksTransparent) {
  TPanel t;
  // 33 x 33, walls all around, one spawn point; the bottom-left tile is a wall, so the
  // walls are transparent and the blanks black.
  std::string text = "32\n32\n" + std::string(33, '#') + "\n";
  for (int r = 1; r < 32; ++r) text += "#" + std::string(31, r == 16 ? 'A' : ' ') + "#\n";
  text += std::string(33, '#') + "\n";
  t.preview->ShowMap(Read(text));
  EXPECT_EQ(t.preview->TargetRect(), QRect(0, 0, 128, 128));
  EXPECT_EQ(t.At(1, 1), kPanel);                // wall: transparent
  EXPECT_EQ(t.At(20, 20), QColor(0, 0, 0));     // blank: black
  EXPECT_EQ(t.At(64, 63), QColor(0, 128, 0));   // row 16 of 33 covers y 62..65
  EXPECT_EQ(t.At(127, 127), kPanel);
}

TEST(MapPreview, WideMapKeepsItsProportionsAtTheTop) {
  TPanel t;
  // S1 = 63, S2 = 31: a 64 x 32 picture shown at 128 x 64 from the top; a blank
  // bottom-left tile makes the blanks transparent, so the walls show light blue.
  std::string text = "63\n31\n";
  for (int r = 0; r < 32; ++r) text += (r == 0 ? std::string(64, '!') : std::string(64, ' ')) + "\n";
  t.preview->ShowMap(Read(text));
  EXPECT_EQ(t.preview->Picture().size(), QSize(64, 32));
  EXPECT_EQ(t.preview->TargetRect(), QRect(0, 0, 128, 64));
  EXPECT_EQ(t.At(5, 0), QColor(166, 202, 240));
  EXPECT_EQ(t.At(5, 1), QColor(166, 202, 240));  // one tile is 2 x 2 pixels
  EXPECT_EQ(t.At(5, 2), kPanel);                  // blank, transparent
  EXPECT_EQ(t.At(5, 100), kPanel);                // below the picture
}

TEST(MapPreview, TallMapAndANewMapAfterAnother) {
  TPanel t;
  t.preview->ShowMap(Read("1\n3\n##\n##\n##\n##\n"));
  EXPECT_EQ(t.preview->TargetRect(), QRect(0, 0, 64, 128));
  // The next map's blank tiles are black again, whatever the previous map drew there.
  t.preview->ShowMap(Read("1\n1\n  \n# \n"));
  EXPECT_EQ(t.preview->Picture().pixelColor(0, 0), QColor(0, 0, 0));
  EXPECT_EQ(t.At(10, 10), QColor(0, 0, 0));  // blank stays black: the key is the wall colour
  EXPECT_EQ(t.At(10, 100), kPanel);          // the bottom-left wall is transparent
}

TEST(MapPreview, ZeroWidthPictureDrawsNothing) {
  TPanel t;
  t.preview->ShowMap(Read("-1\n5\nAAA\n"));
  EXPECT_TRUE(t.preview->TargetRect().isEmpty());
  EXPECT_EQ(t.At(0, 0), kPanel);
}

}  // namespace
