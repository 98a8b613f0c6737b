// SPDX-License-Identifier: GPL-3.0-or-later
// arena_match_multihost_test.cpp -- real programs on namespace hosts play whole matches in a
// shared arena. Three play a match of two points per opponent on an open field where the host
// drives straight on while its two clients circle into their own trails: the host wins every
// round, and the match ends when it leads by two at the target. Every program's record holds
// every round's result and the scores after it, the same everywhere. Then the host leaves
// the game: every lobby comes back, a fourth player joins, and the host's next start plays a
// new match with all four.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "namespace_hosts.h"

namespace {

QString Address(int host) { return QStringLiteral("10.83.0.%1").arg(host); }
std::string Netns(int host) { return "qmhost" + std::to_string(host); }

QString Read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A 48 x 48 field walled all round, spawn points down column 6 every 8 rows from row 10 (four,
// or with `five` one more at row 42): room to circle either way from each, and a long way
// right to the wall.
bool WriteField(const QString& dir, bool five = false) {
  QString text = "47\n47\n";
  for (int row = 0; row < 48; ++row) {
    QString line(48, row == 0 || row == 47 ? QChar('#') : QChar(' '));
    line[0] = line[47] = QChar('#');
    if (row == 10 || row == 18 || row == 26 || row == 34 || (five && row == 42)) line[6] = QChar('A');
    text += line + "\n";
  }
  QDir().mkpath(dir + "/maps");
  QFile f(dir + "/maps/field.map");
  return f.open(QIODevice::WriteOnly) && f.write(text.toLatin1()) > 0;
}

// The rounds of a record: each "round" line with the result and scores lines after it.
QStringList Results(const QString& record) {
  QStringList out;
  for (const QString& line : record.split('\n'))
    if (line.startsWith("round ") || line.startsWith("result ") || line.startsWith("scores ")) out << line;
  return out;
}

}  // namespace

TEST(ArenaMatchMultiHost, AWholeMatchAndThenAnotherFromTheLobbyWithAPlayerWhoJoinedBetween) {
  QUELLRUN_REQUIRE_NAMESPACE_HOSTS();
  TNamespaceNetwork net;
  bool ok = net.AddBridge("qmbr0");
  for (int h = 1; h <= 4 && ok; ++h)
    ok = net.AddHost(Netns(h)) &&
         net.Link(Netns(h), "qmbr0", "qmv" + std::to_string(h), "qmp" + std::to_string(h), Address(h).toStdString() + "/24", true);
  ASSERT_TRUE(ok) << "could not make the namespace hosts";

  QTemporaryDir work;
  ASSERT_TRUE(WriteField(work.path()));
  const QStringList offscreen = {"QT_QPA_PLATFORM=offscreen"};
  TLobby host(Netns(1), work.path(), offscreen), ann(Netns(2), work.path(), offscreen), bob(Netns(3), work.path(), offscreen);
  ASSERT_TRUE(host.Started() && ann.Started() && bob.Started());

  // Two points per opponent: with three players the target is 4.
  host.Do({"set", "Points", "2"});
  ASSERT_TRUE(CreateGame(host, "field.map", "Хозяин", "Красный", true));
  ASSERT_TRUE(JoinGame(ann, "Хозяин", Address(1), "Ann", "Зелёный"));
  ASSERT_TRUE(JoinGame(bob, "Хозяин", Address(1), "Bob", "Синий"));
  host.WaitFor({"rows", "Users"}, [](const QString& r) { return r.count('\t') == 2; });
  host.Do({"click", "Start"});
  for (TLobby* p : {&host, &ann, &bob})
    ASSERT_TRUE(p->WaitFor({"arena"}, [](const QString& r) { return r.startsWith("1 1 1 "); }, 20000).startsWith("1 1 1 "));
  // The clients circle (Ann left, Bob right) for the whole match; the host drives straight.
  ann.Do({"drive", "Left", "down"});
  bob.Do({"drive", "Right", "down"});

  // The match ends with the host's win, everywhere.
  for (TLobby* p : {&host, &ann, &bob}) {
    const QString over = p->WaitFor({"arena"}, [](const QString& r) { return r.startsWith("4 "); }, 60000);
    ASSERT_TRUE(over.startsWith("4 1 ")) << over.toStdString();
    EXPECT_EQ(over.section(' ', 5, 5), "4");  // the target
    EXPECT_EQ(over.section(' ', 6, 6), "0");  // the match's winner: the host, colour 0
  }
  std::map<std::string, QString> records;
  for (auto [p, name] : {std::pair{&host, "host"}, std::pair{&ann, "ann"}, std::pair{&bob, "bob"}}) {
    const QString file = work.filePath(QString(name) + ".match1");
    p->Do({"gamelog", file});
    records[name] = Read(file);
  }
  const QStringList results = Results(records["host"]);
  EXPECT_GE(results.filter(QRegularExpression("^round ")).size(), 2);
  EXPECT_TRUE(results.contains("result winner 0")) << results.join('\n').toStdString();
  EXPECT_TRUE(results.last().startsWith("scores 0=4") || results.last().startsWith("scores 0=5") ||
              results.last().startsWith("scores 0=6"))
      << results.join('\n').toStdString();
  EXPECT_EQ(records["ann"].toStdString(), records["host"].toStdString());
  EXPECT_EQ(records["bob"].toStdString(), records["host"].toStdString());

  // The host leaves the game: every lobby comes back, still hosting or still joined.
  ann.Do({"drive", "Left", "up"});
  bob.Do({"drive", "Right", "up"});
  host.Do({"gamekey", "Escape"});
  for (TLobby* p : {&host, &ann, &bob})
    EXPECT_EQ(p->WaitFor({"shown"}, [](const QString& r) { return r == "1 0"; }, 10000), "1 0");
  EXPECT_EQ(host.Do({"enabled", "Start"}), "1");
  EXPECT_EQ(ann.Do({"enabled", "DisConnectB"}), "1");

  // A fourth player joins between the matches, and the host's next start plays with all four.
  TLobby cid(Netns(4), work.path(), offscreen);
  ASSERT_TRUE(cid.Started());
  ASSERT_TRUE(JoinGame(cid, "Хозяин", Address(1), "Cid", "Серый"));
  host.WaitFor({"rows", "Users"}, [](const QString& r) { return r.count('\t') == 3; });
  host.Do({"click", "Start"});
  for (TLobby* p : {&host, &ann, &bob, &cid})
    ASSERT_TRUE(p->WaitFor({"arena"}, [](const QString& r) { return r.startsWith("1 1 1 ") || r.startsWith("2 1 1 "); }, 20000)
                    .contains(QRegularExpression("^[12] 1 1 ")));
  ann.Do({"drive", "Left", "down"});
  bob.Do({"drive", "Right", "down"});
  cid.Do({"drive", "Left", "down"});
  for (TLobby* p : {&host, &ann, &bob, &cid}) {
    const QString over = p->WaitFor({"arena"}, [](const QString& r) { return r.startsWith("4 "); }, 60000);
    ASSERT_TRUE(over.startsWith("4 1 ")) << over.toStdString();
    EXPECT_EQ(over.section(' ', 5, 5), "6");  // two points times three opponents
  }
  const QString file = work.filePath("cid.match2");
  cid.Do({"gamelog", file});
  const QString cidRecord = Read(file);
  EXPECT_TRUE(cidRecord.contains("\nplayer 4 Cid\n")) << cidRecord.toStdString();
  host.Do({"gamelog", work.filePath("host.all")});
  const QString hostRecord = Read(work.filePath("host.all"));
  // The host's log holds both games: the first match's rounds, then the second's.
  EXPECT_TRUE(hostRecord.startsWith(records["host"])) << hostRecord.left(200).toStdString();
  EXPECT_EQ(Results(cidRecord), Results(hostRecord.mid(records["host"].size())));
}

TEST(ArenaMatchMultiHost, AHostWithThreeComputerOpponentsAndAClientPlaysAMatchToItsEnd) {
  QUELLRUN_REQUIRE_NAMESPACE_HOSTS();
  TNamespaceNetwork net;
  bool ok = net.AddBridge("qcbr0");
  for (int h = 1; h <= 2 && ok; ++h)
    ok = net.AddHost("qchost" + std::to_string(h)) && net.Link("qchost" + std::to_string(h), "qcbr0", "qcv" + std::to_string(h),
                                                               "qcp" + std::to_string(h), Address(h).toStdString() + "/24", true);
  ASSERT_TRUE(ok) << "could not make the namespace hosts";
  QTemporaryDir work;
  ASSERT_TRUE(WriteField(work.path(), true));
  const QStringList offscreen = {"QT_QPA_PLATFORM=offscreen"};
  TLobby host("qchost1", work.path(), offscreen), ann("qchost2", work.path(), offscreen);
  ASSERT_TRUE(host.Started() && ann.Started());

  // One point per opponent: with five players the target is 4. Three weak computer opponents.
  host.Do({"set", "Points", "1"});
  host.Do({"set", "Computers", "3"});
  host.Do({"pick", "Strength", "Слабый"});
  ASSERT_TRUE(CreateGame(host, "field.map", "Хозяин", "Красный", true));
  ASSERT_TRUE(JoinGame(ann, "Хозяин", Address(1), "Ann", "Серый"));
  // The opponents are in both users lists, named as computers, each in a colour of its own.
  const QString rows = host.WaitFor({"rows", "Users"}, [](const QString& r) { return r.count('\t') == 4; });
  EXPECT_EQ(rows.count("Компьютер "), 3) << rows.toStdString();
  const QString annRows = ann.WaitFor({"rows", "ServUsers"}, [](const QString& r) { return r.count("Компьютер ") == 3; });
  EXPECT_EQ(annRows.count("Компьютер "), 3) << annRows.toStdString();
  host.Do({"click", "Start"});

  // Ann circles into her own trail every round and the host drives into the far wall: the
  // computers play the rounds out among themselves, and one of them wins the match.
  for (TLobby* p : {&host, &ann})
    ASSERT_TRUE(p->WaitFor({"arena"}, [](const QString& r) { return r.startsWith("1 1 1 "); }, 20000).startsWith("1 1 1 "));
  ann.Do({"drive", "Left", "down"});
  for (TLobby* p : {&host, &ann}) {
    const QString over = p->WaitFor({"arena"}, [](const QString& r) { return r.startsWith("4 "); }, 240000);
    ASSERT_TRUE(over.startsWith("4 1 ")) << over.toStdString();
    EXPECT_EQ(over.section(' ', 5, 5), "4");
    const int winner = over.section(' ', 6, 6).toInt();
    EXPECT_TRUE(winner >= 0 && winner < 8 && winner != 0) << over.toStdString();
  }
  const QString players = host.Do({"arenaplayers"});
  EXPECT_EQ(players.count("Компьютер "), 3) << players.toStdString();
  host.Do({"gamelog", work.filePath("host.record")});
  ann.Do({"gamelog", work.filePath("ann.record")});
  const QString record = Read(work.filePath("host.record"));
  const QStringList results = Results(record);
  EXPECT_GE(results.filter(QRegularExpression("^round ")).size(), 1) << record.toStdString();
  EXPECT_EQ(Read(work.filePath("ann.record")).toStdString(), record.toStdString());
}

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
