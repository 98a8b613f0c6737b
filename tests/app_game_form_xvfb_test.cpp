// SPDX-License-Identifier: GPL-3.0-or-later
// app_game_form_xvfb_test.cpp -- end to end as a player: the program under Xvfb (no window
// manager) opens the game window through the lobby's own start path; the window covers the
// screen and shows the 1280 x 1024 picture with its 5:4 proportions kept, centred between
// black bars; Escape ends the program cleanly. Screenshots go to the test's folder.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "namespace_hosts.h"
#include "xvfb_server.h"

using namespace quellrun::testing;

namespace {

bool AllBlack(const QImage& image) { return !image.isNull() && CountPixels(image, image.rect(), NotBlack).Count == 0; }

TEST(GameWindowOnXvfb, OpensFullScreenFromTheLobbyAndClosesOnEscape) {
  QUELLRUN_REQUIRE_NETNS();
  if (!TXvfb::Installed()) GTEST_SKIP() << "Xvfb, xwd or xdotool is not installed (scripts/setup.sh installs them)";
  TXvfb xvfb({"1920x1080x24"});
  ASSERT_TRUE(xvfb.Ok()) << "Xvfb did not start";

  QTemporaryDir work;
  ASSERT_TRUE(CopyShippedMap(work.path(), "arena.map"));
  QDir().mkpath(kShots);

  TLobby game({}, work.path(), xvfb.Environment());
  ASSERT_TRUE(game.Started());
  ASSERT_TRUE(CreateGame(game, "arena.map", "xvfb", "Красный", true));
  const QImage lobby = xvfb.Screenshot();
  ASSERT_FALSE(lobby.isNull());
  EXPECT_FALSE(AllBlack(lobby)) << "the lobby should be on the screen";
  EXPECT_TRUE(lobby.save(kShots + "/game_form_lobby.png"));
  game.Do({"click", "Start"});

  // The lobby disappears; the game window covers the whole screen, frameless, and the
  // map's walls show inside the picture's 5:4 place (x 285 to 1634 of 1920) and nowhere else.
  const QRect picture(285, 0, 1350, 1080);
  QImage shot;
  EXPECT_TRUE(WaitForScreen(xvfb, shot, [&](const QImage& s) { return CountPixels(s, picture, BrickColour).Count > 5000; }));
  shot.save(kShots + "/game_form_shown.png");
  EXPECT_EQ(CountPixels(shot, QRect(0, 0, 285, 1080), NotBlack).Count, 0);
  EXPECT_EQ(CountPixels(shot, QRect(1635, 0, 285, 1080), NotBlack).Count, 0);
  const std::string env = "DISPLAY=" + xvfb.Display() + " ";
  const std::string geometry = Output(env + "xdotool search --onlyvisible --name '^Quellrun$' getwindowgeometry --shell");
  EXPECT_NE(geometry.find("X=0\nY=0\nWIDTH=1920\nHEIGHT=1080"), std::string::npos) << geometry;

  ASSERT_TRUE(xvfb.Key("Escape"));
  EXPECT_EQ(game.WaitForExit(20000), 0);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
