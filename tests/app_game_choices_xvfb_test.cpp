// SPDX-License-Identifier: GPL-3.0-or-later
// app_game_choices_xvfb_test.cpp -- end to end as a player: on the settings page the player
// chooses "600x800" without "На весь экран" and Q for "Влево"; the game then opens as an
// 800 x 600 window with a frame asked of the window manager, in the middle of the screen
// (Xvfb, no window manager), Q turns the vehicle, and Alt+F4 ends the program.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "namespace_hosts.h"
#include "xvfb_server.h"

using namespace quellrun::testing;

namespace {

constexpr unsigned kTitleDecoration = 0x8;  // the Motif hints' bit for a title bar

// The heading in the driver's "ticks x y turn" answer; 0 without a vehicle.
int Turn(const QString& game) {
  const QStringList f = game.split(' ');
  return f.size() == 4 ? f[3].toInt() : 0;
}

TEST(GameChoicesOnXvfb, AWindowedGameIsAnOrdinaryWindowOfTheChosenSize) {
  QUELLRUN_REQUIRE_NETNS();
  if (!TXvfb::Installed() || QStandardPaths::findExecutable("xprop").isEmpty())
    GTEST_SKIP() << "Xvfb, xwd, xdotool or xprop is not installed (scripts/setup.sh installs them)";
  TXvfb xvfb({"1920x1080x24"});
  ASSERT_TRUE(xvfb.Ok()) << "Xvfb did not start";

  QTemporaryDir work;
  ASSERT_TRUE(CopyShippedMap(work.path(), "arena.map"));
  QDir().mkpath(kShots);

  TLobby game({}, work.path(), xvfb.Environment());
  ASSERT_TRUE(game.Started());
  game.Do({"click", "SettingsButton"});
  game.Do({"pick", "MonitorSize", "600x800"});
  game.Do({"check", "FullScreen", "0"});
  EXPECT_EQ(game.Do({"key", "Buttons", "Влево", QString::number(Qt::Key_Q)}), "Q");
  ASSERT_TRUE(CreateGame(game, "arena.map", "xvfb", "Красный", true));
  game.Do({"click", "Start"});

  // The window: 800 x 600 in the middle of the 1920 x 1080 screen, the picture in it 1:1.
  const QRect window(560, 240, 800, 600);
  QImage shot;
  EXPECT_TRUE(WaitForScreen(xvfb, shot, [&](const QImage& s) { return CountPixels(s, window, BrickColour).Count > 5000; }));
  shot.save(kShots + "/game_windowed.png");
  const TPixelCount outside = CountPixels(shot, shot.rect(), NotBlack);
  EXPECT_TRUE(window.contains(outside.Around)) << "something shows beside the window";
  const std::string env = "DISPLAY=" + xvfb.Display() + " ";
  std::string id = Output(env + "xdotool search --onlyvisible --name '^Quellrun$' | head -1");
  while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
  ASSERT_FALSE(id.empty());
  const std::string geometry = Output(env + "xdotool getwindowgeometry --shell " + id);
  EXPECT_NE(geometry.find("X=560\nY=240\nWIDTH=800\nHEIGHT=600"), std::string::npos) << geometry;
  // The decorations it asks of a window manager (Motif hints: flags, functions,
  // decorations, ...): a frameless window asks for none, this one for a title bar.
  const std::string hints = Output(env + "xprop -id " + id + " _MOTIF_WM_HINTS");
  const QStringList fields = QString::fromStdString(hints).section('=', 1).split(',', Qt::SkipEmptyParts);
  ASSERT_GE(fields.size(), 3) << hints;
  const unsigned decorations = fields[2].trimmed().toUInt(nullptr, 16);
  EXPECT_NE(decorations & kTitleDecoration, 0u) << hints;

  // Q, written on "Влево", turns the vehicle left (the heading goes below 0).
  ASSERT_TRUE(xvfb.KeyDown("q"));
  const QString turned = game.WaitFor({"game"}, [](const QString& r) { return Turn(r) < 0; }, 10000);
  ASSERT_TRUE(xvfb.KeyUp("q"));
  EXPECT_LT(Turn(turned), 0) << turned.toStdString();

  ASSERT_TRUE(xvfb.Key("alt+F4"));
  EXPECT_EQ(game.WaitForExit(20000), 0);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
