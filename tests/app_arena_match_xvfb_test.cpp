// SPDX-License-Identifier: GPL-3.0-or-later
// app_arena_match_xvfb_test.cpp -- end to end as a player: the program under Xvfb hosts a
// shared arena against three computer opponents and plays a whole match. Screenshots of the
// score table between two rounds, of the final table, and of the lobby that comes back after
// Escape go to the test's folder.
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "namespace_hosts.h"
#include "xvfb_server.h"

using namespace quellrun::testing;

namespace {

// The overlay's light and dim greys (text), and none of the players' or the walls' colours.
bool TextGrey(QRgb p) {
  return qRed(p) >= 150 && std::abs(qRed(p) - qGreen(p)) < 16 && std::abs(qGreen(p) - qBlue(p)) < 16;
}

TEST(ArenaMatchOnXvfb, TheScoresBetweenRoundsTheFinalTableAndTheLobbyAfterEscape) {
  QUELLRUN_REQUIRE_NETNS();
  if (!TXvfb::Installed()) GTEST_SKIP() << "Xvfb, xwd or xdotool is not installed (scripts/setup.sh installs them)";
  TXvfb xvfb({"1280x1024x24"});
  ASSERT_TRUE(xvfb.Ok()) << "Xvfb did not start";
  QTemporaryDir work;
  ASSERT_TRUE(CopyShippedMap(work.path(), "arena.map"));
  QDir().mkpath(kShots);

  TLobby game({}, work.path(), xvfb.Environment());
  ASSERT_TRUE(game.Started());
  // One point per opponent (a target of 3) against three weak computer opponents.
  game.Do({"set", "Points", "1"});
  game.Do({"set", "Computers", "3"});
  game.Do({"pick", "Strength", "Слабый"});
  ASSERT_TRUE(CreateGame(game, "arena.map", "Арена", "Красный", true));
  game.Do({"click", "Start"});

  // Between two rounds: the table (top left) with the round and the target, and the round's
  // winner (or "Ничья") large in the middle.
  ASSERT_TRUE(game.WaitFor({"arena"}, [](const QString& r) { return r.startsWith("3 "); }, 120000).startsWith("3 "));
  QImage between;
  const QRect table(0, 0, 360, 200), middle(240, 380, 800, 260);
  EXPECT_TRUE(WaitForScreen(xvfb, between, [&](const QImage& s) {
    return CountPixels(s, table, TextGrey).Count > 150 && CountPixels(s, middle, NotBlack).Count > 500;
  }));
  between.save(kShots + "/arena_scores_between_rounds.png");

  // The match's end: the winner, the final table and the keys, in the middle.
  ASSERT_TRUE(game.WaitFor({"arena"}, [](const QString& r) { return r.startsWith("4 "); }, 180000).startsWith("4 "));
  QImage final;
  EXPECT_TRUE(WaitForScreen(xvfb, final, [&](const QImage& s) { return CountPixels(s, QRect(240, 500, 800, 400), TextGrey).Count > 300; }));
  final.save(kShots + "/arena_final_table.png");

  // Escape: the lobby comes back, still hosting.
  ASSERT_TRUE(xvfb.Key("Escape"));
  EXPECT_EQ(game.WaitFor({"shown"}, [](const QString& r) { return r == "1 0"; }, 10000), "1 0");
  EXPECT_EQ(game.Do({"enabled", "Start"}), "1");
  QImage lobby;
  EXPECT_TRUE(WaitForScreen(xvfb, lobby, [&](const QImage& s) { return CountPixels(s, s.rect(), NotBlack).Count > 100000; }));
  lobby.save(kShots + "/arena_lobby_after_escape.png");
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
