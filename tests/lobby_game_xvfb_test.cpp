// SPDX-License-Identifier: GPL-3.0-or-later
// lobby_game_xvfb_test.cpp -- end to end as two players: two programs on two namespace
// hosts of a private bridge, each on an X server of its own (Xvfb, 1920 x 1080, no window
// manager). One creates a game on a shipped map, the other finds it, joins, and the host
// starts. Both game windows open full screen with the map's walls and each player's own
// vehicle in the middle; keys sent to one turn its vehicle (its trail bends) into a wall,
// where it explodes; Escape ends both programs. Screenshots go to the test's folder.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

#include "namespace_hosts.h"
#include "xvfb_server.h"

using namespace quellrun::testing;

namespace {

QString Address(int host) { return QStringLiteral("10.79.0.%1").arg(host); }

// On 1920 x 1080 the 1280 x 1024 picture is x 285..1634, scaled by 1080/1024. The vehicle's
// corner sits at the picture's middle before each move and is drawn 8 pixels further:
// (648, 512) to (688, 550) on the surface.
const QRect kPicture(285, 0, 1350, 1080);
const QRect kVehicle(285 + 648 * 1080 / 1024, 512 * 1080 / 1024, 40 * 1080 / 1024 + 1, 38 * 1080 / 1024 + 1);

bool Light(QRgb p) { return qRed(p) > 190 && qGreen(p) > 190 && qBlue(p) > 190; }  // the vehicle's hull
bool Red(QRgb p) { return qRed(p) > 140 && qGreen(p) < 60 && qBlue(p) < 60; }       // trail "Line0"
bool Green(QRgb p) { return qGreen(p) > 140 && qRed(p) < 80 && qBlue(p) < 80; }     // trail "Line1"

// Brick pixels that are in one picture and not in the other (the walls moved).
int WallsMoved(const QImage& a, const QImage& b) {
  int moved = 0;
  for (int y = kPicture.top(); y <= kPicture.bottom(); ++y)
    for (int x = kPicture.left(); x <= kPicture.right(); ++x)
      moved += BrickColour(a.pixel(x, y)) != BrickColour(b.pixel(x, y));
  return moved;
}

// Two players' programs, each on an X server of its own (1920 x 1080, no window manager), on
// two namespace hosts of a private bridge named after `prefix`, working in a folder that
// holds the shipped map `map`.
struct TTwoScreens {
  TTwoScreens(const std::string& prefix, const char* map) {
    bool ok = net.AddBridge(prefix + "br0");
    for (int h = 1; h <= 2 && ok; ++h)
      ok = net.AddHost(prefix + std::to_string(h)) &&
           net.Link(prefix + std::to_string(h), prefix + "br0", prefix + "v" + std::to_string(h),
                    prefix + "p" + std::to_string(h), Address(h).toStdString() + "/24", true);
    ok = ok && hostScreen.Ok() && clientScreen.Ok() && CopyShippedMap(work.path(), map);
    QDir().mkpath(kShots);
    if (!ok) return;
    host = std::make_unique<TLobby>(prefix + "1", work.path(), hostScreen.Environment());
    client = std::make_unique<TLobby>(prefix + "2", work.path(), clientScreen.Environment());
  }
  bool Ok() const { return host && client && host->Started() && client->Started(); }

  TNamespaceNetwork net;
  TXvfb hostScreen{{"1920x1080x24"}}, clientScreen{{"1920x1080x24"}};
  QTemporaryDir work;
  std::unique_ptr<TLobby> host, client;
};

TEST(LobbyGameOnXvfb, TwoPlayersStartAndPlayOnTheirOwnScreens) {
  QUELLRUN_REQUIRE_NAMESPACE_HOSTS();
  if (!TXvfb::Installed()) GTEST_SKIP() << "Xvfb, xwd or xdotool is not installed (scripts/setup.sh installs them)";
  TTwoScreens two("qrgame", "fortress.map");
  ASSERT_TRUE(two.Ok()) << "could not make the namespace hosts, the X servers or the programs";
  TLobby &host = *two.host, &client = *two.client;
  TXvfb &hostScreen = two.hostScreen, &clientScreen = two.clientScreen;

  // The host creates a game in red on the largest shipped map, each to play apart, as the
  // game always could; the client joins in green.
  ASSERT_TRUE(CreateGame(host, "fortress.map", "Крепость", "Красный", false));
  ASSERT_TRUE(JoinGame(client, "Крепость", Address(1), "Bob", "Зелёный"));
  host.WaitFor({"rows", "Users"}, [](const QString& r) { return r.count('\t') == 1; });
  host.Do({"click", "Start"});

  // Checkpoint 1: both game windows show the walls and their own vehicle in the middle,
  // with a trail of their own colour.
  QImage hostShot, clientShot;
  const auto playing = [](const TXvfb& screen, QImage& shot, bool (*trail)(QRgb)) {
    return WaitForScreen(screen, shot, [&](const QImage& s) {
      return CountPixels(s, kPicture, BrickColour).Count > 5000 && CountPixels(s, kVehicle, Light).Count > 20 &&
             CountPixels(s, kPicture, trail).Count > 20;
    });
  };
  EXPECT_TRUE(playing(hostScreen, hostShot, Red));
  EXPECT_TRUE(playing(clientScreen, clientShot, Green));
  hostShot.save(kShots + "/two_players_host_started.png");
  clientShot.save(kShots + "/two_players_client_started.png");
  EXPECT_EQ(CountPixels(hostShot, kPicture, Green).Count, 0);  // each game shows its own vehicle only
  EXPECT_EQ(CountPixels(clientShot, kPicture, Red).Count, 0);
  EXPECT_LE(CountPixels(clientShot, kPicture, Green).Around.height(), 12);  // a straight trail

  // Checkpoint 2: the client holds the left key for a moment: its vehicle turns up, its
  // trail bends, and it drives into the fortress's top wall and explodes. The view then
  // stays where it was.
  ASSERT_TRUE(clientScreen.KeyDown("Left"));
  QThread::msleep(500);
  ASSERT_TRUE(clientScreen.KeyUp("Left"));
  QImage afterHit, later;
  EXPECT_TRUE(WaitUntil(
      [&] {
        afterHit = clientScreen.Screenshot();
        QThread::msleep(300);
        later = clientScreen.Screenshot();
        return !afterHit.isNull() && !later.isNull() && WallsMoved(afterHit, later) == 0 &&
               CountPixels(later, kVehicle, Light).Count == 0;
      },
      20000));
  later.save(kShots + "/two_players_client_after_the_wall.png");
  // The trail bends: taller than the straight trail of checkpoint 1 (at most 12 pixels), however
  // few segments the turn laid before the wall.
  EXPECT_GT(CountPixels(later, kPicture, Green).Around.height(), 12);

  // The host, who touched nothing, drove straight on: its trail is one row of dots. (On a
  // slow machine it may have reached the wall ahead by now; its explosion, at the trail's
  // head, is left out by looking at the first three quarters of the trail only.)
  hostShot = hostScreen.Screenshot();
  hostShot.save(kShots + "/two_players_host_driving.png");
  const QRect trail = CountPixels(hostShot, kPicture, Red).Around;
  ASSERT_GT(trail.width(), 40);
  EXPECT_LE(CountPixels(hostShot, QRect(trail.left(), kPicture.top(), trail.width() * 3 / 4, kPicture.height()), Red).Around.height(), 12);

  // Escape ends both programs cleanly.
  ASSERT_TRUE(hostScreen.Key("Escape"));
  ASSERT_TRUE(clientScreen.Key("Escape"));
  EXPECT_EQ(host.WaitForExit(20000), 0);
  EXPECT_EQ(client.WaitForExit(20000), 0);
}

TEST(LobbyGameOnXvfb, InASharedArenaBothWindowsShowBothTrails) {
  QUELLRUN_REQUIRE_NAMESPACE_HOSTS();
  if (!TXvfb::Installed()) GTEST_SKIP() << "Xvfb, xwd or xdotool is not installed (scripts/setup.sh installs them)";
  TTwoScreens two("qrarena", "duel.map");
  ASSERT_TRUE(two.Ok()) << "could not make the namespace hosts, the X servers or the programs";
  TLobby &host = *two.host, &client = *two.client;
  TXvfb &hostScreen = two.hostScreen, &clientScreen = two.clientScreen;

  // The shared arena is the create page's default; a small map that the screen shows whole.
  ASSERT_EQ(host.Do({"checked", "SharedArena"}), "1");
  ASSERT_TRUE(CreateGame(host, "duel.map", "Дуэль", "Красный", true));
  ASSERT_TRUE(JoinGame(client, "Дуэль", Address(1), "Bob", "Зелёный"));
  host.WaitFor({"rows", "Users"}, [](const QString& r) { return r.count('\t') == 1; });
  host.Do({"click", "Start"});

  // Each window shows its own trail and the other player's, each in its owner's colour
  // (the colour marks of the players' list in the top-left corner do not count).
  const QRect list(kPicture.left(), 0, 320, 160);
  const auto trail = [&](const QImage& shot, bool (*colour)(QRgb)) {
    return CountPixels(shot, kPicture, colour).Count - CountPixels(shot, list, colour).Count;
  };
  for (auto [screen, name] : {std::pair{&hostScreen, "host"}, std::pair{&clientScreen, "client"}}) {
    QImage shot;
    EXPECT_TRUE(WaitForScreen(*screen, shot, [&](const QImage& s) { return trail(s, Red) > 100 && trail(s, Green) > 100; }))
        << name;
    shot.save(kShots + "/shared_arena_" + name + ".png");
  }

  // Escape leaves an arena's game for the lobby; closing the lobby then ends the program.
  ASSERT_TRUE(clientScreen.Key("Escape"));
  EXPECT_EQ(client.WaitFor({"shown"}, [](const QString& r) { return r == "1 0"; }, 10000), "1 0");
  ASSERT_TRUE(hostScreen.Key("Escape"));
  EXPECT_EQ(host.WaitFor({"shown"}, [](const QString& r) { return r == "1 0"; }, 10000), "1 0");
  for (TLobby* p : {&host, &client}) {
    p->Do({"quit"});
    EXPECT_EQ(p->WaitForExit(20000), 0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
