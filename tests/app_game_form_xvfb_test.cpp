// app_game_form_xvfb_test.cpp -- end to end as a player: the program under Xvfb (no window
// manager) opens the game window through the lobby's own start path, the window covers
// the screen, and Escape ends the program cleanly. Screenshots go to the test's folder.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "lobby_driver_process.h"
#include "netns_guard.h"
#include "xvfb_server.h"

using namespace quellrun::testing;

namespace {

const QString kShots = QStringLiteral(QUELLRUN_BINARY_DIR "/tests/screenshots");

std::string Output(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
    ::pclose(p);
  }
  return out;
}

bool AllBlack(const QImage& image) {
  if (image.isNull()) return false;
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if ((row[x] & 0xFFFFFF) != 0) return false;
  }
  return true;
}

TEST(GameWindowOnXvfb, OpensFullScreenFromTheLobbyAndClosesOnEscape) {
  QUELLRUN_REQUIRE_NETNS();
  if (!TXvfb::Installed()) GTEST_SKIP() << "Xvfb, xwd or xdotool is not installed (scripts/setup.sh installs them)";
  TXvfb xvfb({"1920x1080x24"});
  ASSERT_TRUE(xvfb.Ok()) << "Xvfb did not start";

  QTemporaryDir work;
  ASSERT_TRUE(QDir(work.path()).mkdir("maps"));
  ASSERT_TRUE(QFile::copy(QUELLRUN_SOURCE_DIR "/maps/arena.map", work.filePath("maps/arena.map")));
  QDir().mkpath(kShots);

  TLobbyDriver game(LOBBY_DRIVER, work.path(), {"DISPLAY=" + QString::fromStdString(xvfb.Display()), "QT_QPA_PLATFORM=xcb"});
  ASSERT_TRUE(game.Started());
  game.Do({"pick", "Maps", "arena.map"});
  game.Do({"type", "ServerName", "xvfb"});
  game.Do({"pick", "ColorBox", "Красный"});
  game.Do({"click", "Make"});
  const QImage lobby = xvfb.Screenshot();
  ASSERT_FALSE(lobby.isNull());
  EXPECT_FALSE(AllBlack(lobby)) << "the lobby should be on the screen";
  EXPECT_TRUE(lobby.save(kShots + "/game_form_lobby.png"));
  game.Do({"click", "Start"});

  // The lobby disappears and the game window covers the whole screen, frameless.
  QImage shot;
  EXPECT_TRUE(WaitUntil([&] { return AllBlack(shot = xvfb.Screenshot()); }, 20000));
  shot.save(kShots + "/game_form_shown.png");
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
