// SPDX-License-Identifier: GPL-3.0-or-later
// arena_multihost_test.cpp -- three real programs (a host and two clients) play a shared arena
// on three namespace hosts over a private bridge that loses a tenth of the game's datagrams
// (nftables in each host) and delays them by 20 +- 10 ms (held back in the programs
// themselves, so some overtake others). After some scripted steering every vehicle has
// crashed; the three records of the round must agree on every trail segment of every
// player, to the bit, and on who exploded where.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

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

}  // namespace

TEST(ArenaMultiHost, ThreeProgramsAgreeOnEverySegmentDespiteLossAndDelay) {
  QUELLRUN_REQUIRE_NAMESPACE_HOSTS();
  if (Sh("command -v nft") != 0) GTEST_SKIP() << "nft is not installed (scripts/setup.sh installs nftables)";
  TNamespaceNetwork net;
  bool ok = net.AddBridge("qnbr0");
  for (int h = 1; h <= 3 && ok; ++h)
    ok = net.AddHost(Netns(h)) &&
         net.Link(Netns(h), "qnbr0", "qnv" + std::to_string(h), "qnp" + std::to_string(h), Address(h).toStdString() + "/24",
                  true) &&
         LoseTenthOfTheArena(Netns(h));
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

  // Everyone plays: a few turns, then on until every vehicle has crashed.
  for (TLobby* p : {&host, &ann, &bob})
    EXPECT_TRUE(p->WaitFor({"game"}, [](const QString& r) { return r.section(' ', 0, 0).toInt() > 10; }, 10000) != "");
  QThread::msleep(300);
  bob.Do({"drive", "Left", "down"});
  ann.Do({"drive", "Right", "down"});
  QThread::msleep(150);
  bob.Do({"drive", "Left", "up"});
  ann.Do({"drive", "Right", "up"});
  for (TLobby* p : {&host, &ann, &bob})
    EXPECT_TRUE(p->WaitFor({"game"}, [](const QString& r) { return r.endsWith(" -"); }, 30000).endsWith(" -"));
  QThread::msleep(3000);  // what was lost last comes again

  std::map<std::string, QString> records;
  std::map<std::string, QString> stats;
  for (auto [p, name] : {std::pair{&host, "host"}, std::pair{&ann, "ann"}, std::pair{&bob, "bob"}}) {
    const QString file = work.filePath(QString(name) + ".record");
    p->Do({"gamelog", file});
    records[name] = Read(file);
    stats[name] = p->Do({"arenastats", work.filePath(QString(name) + ".times")});
    RecordProperty(std::string(name) + "_sent", stats[name].toStdString());
    // Kept beside the test for a person to compare or time.
    QFile::remove(QUELLRUN_BINARY_DIR "/tests/arena_" + QString(name) + ".record");
    QFile::copy(file, QUELLRUN_BINARY_DIR "/tests/arena_" + QString(name) + ".record");
    QFile::remove(QUELLRUN_BINARY_DIR "/tests/arena_" + QString(name) + ".times");
    QFile::copy(work.filePath(QString(name) + ".times"), QUELLRUN_BINARY_DIR "/tests/arena_" + QString(name) + ".times");
  }
  const QString& reference = records["host"];
  EXPECT_EQ(records["ann"], reference);
  EXPECT_EQ(records["bob"], reference);
  for (const char* colour : {"0", "1", "2"}) {
    EXPECT_TRUE(reference.contains(QStringLiteral("\nsegment %1 ").arg(colour))) << colour;
    EXPECT_TRUE(reference.contains(QStringLiteral("\nexplosion %1 ").arg(colour))) << colour;
  }

  // Bob's program closes: the others play on and, after three seconds, mark him gone. Then
  // the host's closes, and Ann, alone, marks it gone too and plays on.
  const auto ticks = [](TLobby& p) { return p.Do({"game"}).section(' ', 0, 0).toLongLong(); };
  bob.Do({"quit"});
  EXPECT_EQ(bob.WaitForExit(10000), 0);
  for (TLobby* p : {&host, &ann}) {
    const QString seen = p->WaitFor({"arenaplayers"}, [](const QString& r) { return r.contains("Bob|1|1"); }, 10000);
    EXPECT_TRUE(seen.contains("Bob|1|1")) << seen.toStdString();
  }
  host.Do({"quit"});
  EXPECT_EQ(host.WaitForExit(10000), 0);
  const QString alone = ann.WaitFor({"arenaplayers"}, [](const QString& r) { return r.contains("Хозяин|1|1"); }, 10000);
  EXPECT_TRUE(alone.contains("Хозяин|1|1")) << alone.toStdString();
  // Her frame loop runs on. Ticks come as fast as frames are made, which in a sanitizer
  // build on a shared machine can be a few a second: waited for, not timed.
  const long long before = ticks(ann);
  const QString later =
      ann.WaitFor({"game"}, [&](const QString& r) { return r.section(' ', 0, 0).toLongLong() > before + 10; }, 20000);
  EXPECT_GT(later.section(' ', 0, 0).toLongLong(), before + 10);
}

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
