// SPDX-License-Identifier: GPL-3.0-or-later
// arena_multihost_test.cpp -- three real programs (a host and two clients) play a shared arena
// on three namespace hosts over a private bridge that loses a tenth of the game's datagrams
// (nftables in each host) and delays them by 20 +- 10 ms (held back in the programs
// themselves, so some overtake others), while a fourth host floods the host's arena port with
// junk. The three records of the first round must agree on every trail segment of every
// player to the bit, on every explosion and on the result, and nobody may be marked gone by
// the flood. Then a client leaves and is marked gone; then the host leaves, and the client
// left alone says it lost its host, names no winner of its own, and plays on.
//
// The flood's rate is QUELLRUN_FLOOD_RATE datagrams a second (60000 when unset); the rate
// reached is reported as the test's property "flood".
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "namespace_hosts.h"

namespace {

QString Address(int host) { return QStringLiteral("10.82.0.%1").arg(host); }
std::string Netns(int host) { return "qnhost" + std::to_string(host); }

// Every host drops one in ten of the arena datagrams it sends, chosen at random.
bool LoseTenthOfTheArena(const std::string& netns) {
  const std::string nft = "ip netns exec " + netns + " nft ";
  return Sh(nft + "add table inet quellrun_loss") == 0 &&
         Sh(nft + "'add chain inet quellrun_loss out { type filter hook output priority 0 ; }'") == 0 &&
         Sh(nft + "'add rule inet quellrun_loss out udp dport 21667 numgen random mod 10 < 1 drop'") == 0;
}

QString Read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The players and the first round of a record: the part every machine must agree on.
QString FirstRound(const QString& record) {
  QStringList kept;
  bool inRound = false;
  for (const QString& line : record.split('\n')) {
    if (line.startsWith("round ")) inRound = line == "round 1.1";
    if (line.startsWith("player ") || inRound) kept << line;
  }
  return kept.join('\n');
}

// The arena's state a driver answers "arena" with: phase, match, round, outcome, winner,
// target, match winner, host lost.
QStringList Arena(TLobby& p) { return p.Do({"arena"}).split(' '); }

}  // namespace

TEST(ArenaMultiHost, ThreeProgramsAgreeOnEveryRoundDespiteLossDelayAndAFlood) {
  QUELLRUN_REQUIRE_NAMESPACE_HOSTS();
  if (Sh("command -v nft") != 0) GTEST_SKIP() << "nft is not installed (scripts/setup.sh installs nftables)";
  TNamespaceNetwork net;
  bool ok = net.AddBridge("qnbr0");
  for (int h = 1; h <= 4 && ok; ++h)
    ok = net.AddHost(Netns(h)) &&
         net.Link(Netns(h), "qnbr0", "qnv" + std::to_string(h), "qnp" + std::to_string(h), Address(h).toStdString() + "/24",
                  true) &&
         (h == 4 || LoseTenthOfTheArena(Netns(h)));
  ASSERT_TRUE(ok) << "could not make the namespace hosts";

  QTemporaryDir work;
  ASSERT_TRUE(CopyShippedMap(work.path(), "arena.map"));
  const QStringList offscreen = {"QT_QPA_PLATFORM=offscreen"};
  TLobby host(Netns(1), work.path(), offscreen), ann(Netns(2), work.path(), offscreen), bob(Netns(3), work.path(), offscreen);
  ASSERT_TRUE(host.Started() && ann.Started() && bob.Started());

  ASSERT_EQ(host.Do({"checked", "SharedArena"}), "1");
  ASSERT_TRUE(CreateGame(host, "arena.map", "Хозяин", "Красный", true));
  ASSERT_TRUE(JoinGame(ann, "Хозяин", Address(1), "Ann", "Зелёный"));
  ASSERT_TRUE(JoinGame(bob, "Хозяин", Address(1), "Bob", "Синий"));
  host.WaitFor({"rows", "Users"}, [](const QString& r) { return r.count('\t') == 2; });
  for (TLobby* p : {&host, &ann, &bob}) p->Do({"arenadelay", "20:10"});
  host.Do({"click", "Start"});

  // Everyone joins the arena, counts down and drives.
  for (TLobby* p : {&host, &ann, &bob})
    EXPECT_TRUE(p->WaitFor({"arena"}, [](const QString& r) { return r.startsWith("2 1 1 "); }, 20000).startsWith("2 1 1 "));

  // A fourth machine floods the host's arena port while they play.
  const char* asked = std::getenv("QUELLRUN_FLOOD_RATE");
  const QString rate = asked != nullptr ? QString(asked) : QStringLiteral("60000");
  QProcess flood;
  flood.start("ip", {"netns", "exec", QString::fromStdString(Netns(4)), UDP_FLOOD, Address(1), "21667", rate, "4"});
  ASSERT_TRUE(flood.waitForStarted(5000));
  bob.Do({"drive", "Left", "down"});
  ann.Do({"drive", "Right", "down"});
  QThread::msleep(150);
  bob.Do({"drive", "Left", "up"});
  ann.Do({"drive", "Right", "up"});
  // Nobody is marked gone while the junk pours in.
  for (int k = 0; k < 8; ++k) {
    const QString players = host.Do({"arenaplayers"});
    for (const QString& p : players.split('\t')) EXPECT_EQ(p.section('|', 2, 2), "0") << players.toStdString();
    QThread::msleep(500);
  }
  ASSERT_TRUE(flood.waitForFinished(20000));
  const std::string reached = flood.readAllStandardOutput().trimmed().toStdString();
  RecordProperty("flood", reached);
  std::fprintf(stderr, "flood (asked %s/s): %s\n", rate.toStdString().c_str(), reached.c_str());

  // The first round ends; once everyone is past it, its records must agree.
  for (TLobby* p : {&host, &ann, &bob}) {
    const QString past = p->WaitFor(
        {"arena"}, [](const QString& r) { return r.section(' ', 2, 2).toInt() >= 2 || r.startsWith("4 "); }, 60000);
    EXPECT_TRUE(past.section(' ', 2, 2).toInt() >= 2 || past.startsWith("4 ")) << past.toStdString();
  }
  std::map<std::string, QString> records;
  for (auto [p, name] : {std::pair{&host, "host"}, std::pair{&ann, "ann"}, std::pair{&bob, "bob"}}) {
    const QString file = work.filePath(QString(name) + ".record");
    p->Do({"gamelog", file});
    records[name] = FirstRound(Read(file));
    const QString stats = p->Do({"arenastats", work.filePath(QString(name) + ".times")});
    RecordProperty(std::string(name) + "_sent", stats.toStdString());
    // Kept beside the test for a person to compare or time.
    for (const char* kind : {".record", ".times"}) {
      QFile::remove(QUELLRUN_BINARY_DIR "/tests/arena_" + QString(name) + kind);
      QFile::copy(work.filePath(QString(name) + kind), QUELLRUN_BINARY_DIR "/tests/arena_" + QString(name) + kind);
    }
  }
  const QString& reference = records["host"];
  EXPECT_EQ(records["ann"].toStdString(), reference.toStdString());
  EXPECT_EQ(records["bob"].toStdString(), reference.toStdString());
  for (const char* colour : {"0", "1", "2"}) EXPECT_TRUE(reference.contains(QStringLiteral("\nsegment %1 ").arg(colour))) << colour;
  EXPECT_TRUE(reference.contains("\nexplosion "));
  EXPECT_TRUE(reference.contains("\nresult "));
  EXPECT_TRUE(reference.contains("\nscores "));

  // Bob's program closes: the others play on and, after three seconds, mark him gone. Then
  // the host's closes, and Ann, alone, says she lost her host and names no winner.
  bob.Do({"quit"});
  EXPECT_EQ(bob.WaitForExit(10000), 0);
  for (TLobby* p : {&host, &ann}) {
    const QString seen = p->WaitFor({"arenaplayers"}, [](const QString& r) { return r.contains(QRegularExpression("Bob\\|\\d\\|1\\|")); }, 15000);
    EXPECT_TRUE(seen.contains(QRegularExpression("Bob\\|\\d\\|1\\|"))) << seen.toStdString();
  }
  const QStringList beforeHostLeft = Arena(ann);
  const QStringList hostLast = host.Do({"quit"}).split(' ');
  EXPECT_EQ(host.WaitForExit(10000), 0);
  const QString lost = ann.WaitFor({"arena"}, [](const QString& r) { return r.endsWith(" 1"); }, 10000);
  ASSERT_TRUE(lost.endsWith(" 1")) << lost.toStdString();
  const QStringList after = lost.split(' ');
  // No result of her own: her round, outcome and winner stay what the host last said to her,
  // which is what she held before it left or, when it judged the round in its last moments,
  // what it held as it quit.
  const auto verdict = [](const QStringList& a) { return a.mid(1, 4); };
  EXPECT_TRUE(verdict(after) == verdict(beforeHostLeft) || verdict(after) == verdict(hostLast))
      << "before " << beforeHostLeft.join(' ').toStdString() << ", host last " << hostLast.join(' ').toStdString()
      << ", after " << lost.toStdString();
  EXPECT_TRUE(ann.Do({"arenaplayers"}).contains("Хозяин|0|1|") || ann.Do({"arenaplayers"}).contains("Хозяин|1|1|"));
  // Her frame loop runs on. Ticks come as fast as frames are made, which in a sanitizer
  // build on a shared machine can be a few a second: waited for, not timed.
  const long long before = ann.Do({"game"}).section(' ', 0, 0).toLongLong();
  const QString later =
      ann.WaitFor({"game"}, [&](const QString& r) { return r.section(' ', 0, 0).toLongLong() > before + 10; }, 20000);
  EXPECT_GT(later.section(' ', 0, 0).toLongLong(), before + 10);
}

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
