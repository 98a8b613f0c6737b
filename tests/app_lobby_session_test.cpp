// SPDX-License-Identifier: GPL-3.0-or-later
// app_lobby_session_test.cpp -- the lobby session on one lobby: map list and pick, host and
// client handlers, sender checks, settings keys and colour pickers, driven through the
// real widgets and the dispatcher, with the sent messages captured instead of sent.
#include <QKeyEvent>
#include <QPainter>
#include <QTest>
#include <QTimer>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

#include "app/lobby/chat_form.h"
#include "app/lobby/emulate.h"
#include "app/program/error_reporter.h"
#include "app/game/game_form.h"
#include "app/lobby/colour_icons.h"
#include "app/lobby/create_page.h"
#include "app/lobby/join_page.h"
#include "app/lobby/lobby_protocol.h"
#include "app/lobby/main_form.h"
#include "lobby/lobby_session.h"
#include "app/lobby/map_preview.h"
#include "app/lobby/wire_text.h"
#include "app_test_main.h"
#include "ui_main_form.h"

using namespace quellrun;

namespace fs = std::filesystem;

namespace {

const QString kServer = QStringLiteral("10.0.0.1");
const QString kClientB = QStringLiteral("10.0.0.2");
const QString kClientC = QStringLiteral("10.0.0.3");
const QString kStranger = QStringLiteral("10.0.0.99");

struct TSent {
  std::string message;
  QString to;
  bool operator==(const TSent&) const = default;
};

void PrintTo(const TSent& s, std::ostream* os) {
  *os << "{";
  for (unsigned char c : s.message) {
    if (c >= 32 && c < 127) *os << c; else *os << "\\x" << std::hex << int(c) << std::dec;
  }
  *os << " -> " << s.to.toStdString() << "}";
}

std::string Msg(TMessageCode code, const std::string& payload = {}) { return Message(code, payload); }

// A working directory with a maps folder of test maps, entered for the test's duration
// (the lobby lists and reads "maps/" relative to it).
class TMapsDir {
 public:
  TMapsDir() {
    old_ = fs::current_path();
    root_ = fs::temp_directory_path() / ("quellrun_session_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "maps");
    Write("trio.map", "5\n3\n######\n#A A #\n#  A #\n######\n");  // spawns (1,1) (3,1) (3,2)
    Write("Duo.map", "3\n2\nA  A\n    \n####\n");                  // spawns (0,0) (3,0)
    Write("empty.map", "1\n1\n##\n##\n");                           // no spawn point
    fs::create_directory(root_ / "maps" / "folder.map");
    fs::current_path(root_);
  }
  ~TMapsDir() {
    fs::current_path(old_);
    fs::remove_all(root_);
  }
  void Write(const std::string& name, const std::string& text) { std::ofstream(root_ / "maps" / name, std::ios::binary) << text; }

 private:
  fs::path old_, root_;
};

// The four windows as the program makes them, without network: every message the lobby
// sends is recorded in `sent`.
struct TSession {
  TSession()
      : lobby(std::make_unique<TMainForm>(TMainForm::TOptions{[] { return true; }, LobbyPort,
                                                               [this](const std::string& m, const QString& a) {
                                                                 sent.push_back({m, a});
                                                               }})),
        game(lobby.get()),
        emulator([this](const std::string& m, const QString& a) { lobby->OnPush(m, a); }),
        chat([] { return QString(); }, [](const std::string&) {}) {
    lobby->SetWindows(&game, &emulator, &chat);
    lobby->Connections().stop();
    lobby->SeedRandom(7);
    SetErrorSink([this](const QString& e) { errors << e; });
  }
  ~TSession() { SetErrorSink({}); }

  Ui::TMainForm& w() { return lobby->Widgets(); }
  TLobbyState& state() { return lobby->Lobby(); }
  void From(const QString& address, const std::string& message) { lobby->OnPush(message, address); }
  // Picks an entry as the user does, through the box's activation.
  void Pick(QComboBox* box, const QString& text) {
    const int i = box->findText(text);
    ASSERT_GE(i, 0) << text.toStdString();
    box->setCurrentIndex(i);
    emit box->activated(i);
  }
  std::vector<TSent> TakeSent() { return std::exchange(sent, {}); }
  QStringList Rows(QTreeWidget* list, int column = 0) {
    QStringList rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) rows << list->topLevelItem(i)->text(column);
    return rows;
  }
  // Creates a game on `map` as host `name` in colour `colour`, with or without a shared arena.
  void Create(const QString& map = "trio.map", const QString& name = "Host", int colour = 0, bool sharedArena = false) {
    Pick(w().Maps, map);
    w().ServerName->setText(name);
    Pick(w().ColorBox, ColourNames()[colour]);
    if (w().SharedArena->isChecked() != sharedArena) QTest::mouseClick(w().SharedArena, Qt::LeftButton);
    ASSERT_TRUE(w().Make->isEnabled());
    QTest::mouseClick(w().Make, Qt::LeftButton);
  }

  TMapsDir dir;
  std::vector<TSent> sent;
  QStringList errors;
  std::unique_ptr<TMainForm> lobby;
  TGameForm game;
  TEmulate emulator;
  TChatForm chat;
};

// ---- maps ------------------------------------------------------------------------------------

TEST(LobbyMaps, ListsMapsThenTheRandomEntry) {
  TSession s;
  QStringList items;
  for (int i = 0; i < s.w().Maps->count(); ++i) items << s.w().Maps->itemText(i);
  EXPECT_EQ(items, (QStringList{"Duo.map", "empty.map", "folder.map", "trio.map", "<Случайная карта>"}));
  EXPECT_EQ(s.w().Maps->currentIndex(), -1);
}

TEST(LobbyMaps, PickReadsSpawnPointsAndPreview) {
  TSession s;
  s.Pick(s.w().Maps, "trio.map");
  EXPECT_EQ(s.state().SpawnCount, 3);
  EXPECT_EQ(s.state().SpawnTable[1].X, 1);
  EXPECT_EQ(s.state().SpawnTable[3].Y, 2);
  EXPECT_EQ(s.w().MapPrev->Picture().size(), QSize(6, 4));
  s.Pick(s.w().Maps, "Duo.map");  // the table holds exactly the second map's points
  EXPECT_EQ(s.state().SpawnCount, 2);
  EXPECT_EQ(s.state().SpawnTable[2].X, 3);
  EXPECT_EQ(s.state().SpawnTable[3].X, 0);
  s.Pick(s.w().Maps, "Duo.map");
  EXPECT_EQ(s.state().SpawnCount, 2);
  // Computer opponents offered: one for each spawn point besides the host's.
  EXPECT_EQ(s.w().Computers->maximum(), 1);
  s.Pick(s.w().Maps, "trio.map");
  s.w().Computers->setValue(2);
  s.Pick(s.w().Maps, "Duo.map");
  EXPECT_EQ(s.w().Computers->value(), 1);
  EXPECT_EQ(s.lobby->Session().Host().Computers, 1);
}

TEST(LobbyMaps, UnreadableMapLeavesPreviewSpawnsAndCreateAlone) {
  TSession s;
  s.w().ServerName->setText("Host");
  s.Pick(s.w().ColorBox, "Синий");
  s.Pick(s.w().Maps, "trio.map");
  ASSERT_TRUE(s.w().Make->isEnabled());
  const QImage before = s.w().MapPrev->Picture();
  s.Pick(s.w().Maps, "folder.map");
  EXPECT_EQ(s.errors, QStringList{"File access denied"});
  EXPECT_EQ(s.w().Maps->currentText(), "folder.map");
  EXPECT_EQ(s.w().MapPrev->Picture(), before);
  EXPECT_EQ(s.state().SpawnCount, 3);
  EXPECT_TRUE(s.w().Make->isEnabled());
}

TEST(LobbyMaps, RandomEntrySelectsAMapNeverItself) {
  TSession s;
  std::set<QString> picked;
  for (int i = 0; i < 60; ++i) {
    s.Pick(s.w().Maps, "<Случайная карта>");
    picked.insert(s.w().Maps->currentText());
  }
  EXPECT_EQ(picked, (std::set<QString>{"Duo.map", "empty.map", "folder.map", "trio.map"}));
}

// ---- host side --------------------------------------------------------------------------------

TEST(LobbyHost, CreateAnnouncesAndTakesTheFirstSpawnEntry) {
  TSession s;
  s.Create("trio.map", "Дуэль", 1);
  Ui::TMainForm& w = s.w();
  EXPECT_TRUE(s.state().ServerMode);
  EXPECT_EQ(s.state().MapName, "trio.map");
  EXPECT_EQ(s.Rows(w.Users), QStringList{"Дуэль"});
  EXPECT_EQ(s.Rows(w.Users, 1), QStringList{"-"});
  EXPECT_FALSE(w.Users->topLevelItem(0)->icon(0).isNull());
  EXPECT_EQ(w.Samples1->text(), "Игра \"Дуэль\" создана");
  EXPECT_FALSE(w.Make->isEnabled());
  EXPECT_TRUE(w.Start->isEnabled() && w.StopServButton->isEnabled());
  EXPECT_FALSE(w.Maps->isEnabled() || w.ServerName->isEnabled() || w.ColorBox->isEnabled());
  EXPECT_EQ(s.state().SpawnIndex, 1);
  EXPECT_EQ(std::pair(s.state().SpawnX, s.state().SpawnY), std::pair(1, 1));
  EXPECT_TRUE(s.lobby->CreatePage().Iserv().isActive());
  s.TakeSent();
  s.lobby->CreatePage().IservTimer();
  EXPECT_EQ(s.TakeSent(), (std::vector<TSent>{{Msg(TMessageCode::server_echo, ToWire("Дуэль")), QString()}}));
}

TEST(LobbyHost, AdmitsClientsChecksNamesColoursAndRoom) {
  TSession s;
  s.Create("trio.map", "Host", 0);
  s.TakeSent();
  // Room, name (exact case) and an admission with the taken colours, map and spawn point.
  s.From(kClientB, Msg(TMessageCode::connect_user, "Host"));
  s.From(kClientB, Msg(TMessageCode::connect_user, "host"));
  s.From(kClientB, Msg(TMessageCode::connect_user, "a;b"));
  s.From(kClientB, Msg(TMessageCode::connect_user, "Eve\r\n[Host] hi"));
  EXPECT_EQ(s.TakeSent(), (std::vector<TSent>{{Msg(TMessageCode::err_name_used), kClientB},
                                              {Msg(TMessageCode::you_connected, "0;trio.map;1;1"), kClientB},
                                              {Msg(TMessageCode::err_bad_name), kClientB},
                                              {Msg(TMessageCode::err_bad_name), kClientB}}));
  // Joining adds a row with the sender's address and sends the list to every client.
  s.From(kClientB, Msg(TMessageCode::connect_user_ok, "Bob1"));
  EXPECT_EQ(s.Rows(s.w().Users), (QStringList{"Host", "Bob"}));
  EXPECT_EQ(s.Rows(s.w().Users, 1), (QStringList{"-", kClientB}));
  EXPECT_EQ(s.w().Samples1->text(), "Клиент \"Bob\" подключился");
  EXPECT_EQ(s.TakeSent(), (std::vector<TSent>{{Msg(TMessageCode::user_map, "Host0;Bob1;"), kClientB}}));
  // The same colour again: refused with the digits of every row.
  s.From(kClientC, Msg(TMessageCode::connect_user_ok, "Cid1"));
  EXPECT_EQ(s.TakeSent(), (std::vector<TSent>{{Msg(TMessageCode::err_colour_used, "01"), kClientC}}));
  s.From(kClientC, Msg(TMessageCode::connect_user_ok, ToWire("Сид") + "2"));
  EXPECT_EQ(s.TakeSent(), (std::vector<TSent>{{Msg(TMessageCode::user_map, "Host0;Bob1;" + ToWire("Сид") + "2;"), kClientB},
                                              {Msg(TMessageCode::user_map, "Host0;Bob1;" + ToWire("Сид") + "2;"), kClientC}}));
  // Three rows on a map of three spawn points: full.
  s.From(kStranger, Msg(TMessageCode::connect_user, "Dan"));
  EXPECT_EQ(s.TakeSent(), (std::vector<TSent>{{Msg(TMessageCode::err_max_players), kStranger}}));
}

TEST(LobbyHost, InASharedArenaEachClientIsToldASpawnPointOfItsOwn) {
  TSession s;
  EXPECT_TRUE(s.w().SharedArena->isChecked());  // chosen unless the player says otherwise
  s.Create("trio.map", "Host", 0, true);         // spawns (1,1) (3,1) (3,2); the host takes (1,1)
  EXPECT_FALSE(s.w().SharedArena->isEnabled());   // fixed while the game exists
  s.TakeSent();
  s.From(kClientB, Msg(TMessageCode::connect_user, "Bob"));
  s.From(kClientC, Msg(TMessageCode::connect_user, "Cid"));
  s.From(kClientB, Msg(TMessageCode::connect_user, "Bob"));  // asking again: the same point
  EXPECT_EQ(s.TakeSent(), (std::vector<TSent>{{Msg(TMessageCode::you_connected, "0;trio.map;3;1"), kClientB},
                                              {Msg(TMessageCode::you_connected, "0;trio.map;3;2"), kClientC},
                                              {Msg(TMessageCode::you_connected, "0;trio.map;3;1"), kClientB}}));
  // Bob joins; a stranger asking when every point is claimed takes Cid's (Cid only asked);
  // when Bob leaves his point is free again, and Cid, asking again, gets it.
  s.From(kClientB, Msg(TMessageCode::connect_user_ok, "Bob1"));
  s.TakeSent();
  s.From(kStranger, Msg(TMessageCode::connect_user, "Dan"));
  EXPECT_EQ(s.TakeSent(), (std::vector<TSent>{{Msg(TMessageCode::you_connected, "01;trio.map;3;2"), kStranger}}));
  s.From(kClientB, Msg(TMessageCode::disconnect_user, "Bob"));
  s.TakeSent();
  s.From(kClientC, Msg(TMessageCode::connect_user, "Cid"));
  EXPECT_EQ(s.TakeSent(), (std::vector<TSent>{{Msg(TMessageCode::you_connected, "0;trio.map;3;1"), kClientC}}));

  // Without the arena every client is told the host's own point, as the lobby always did.
  s.lobby->CreatePage().StopServButtonClick();
  s.Create("trio.map", "Host", 0, false);
  EXPECT_TRUE(s.w().SharedArena->isEnabled() == false && !s.w().SharedArena->isChecked());
  s.TakeSent();
  s.From(kClientB, Msg(TMessageCode::connect_user, "Bob"));
  s.From(kClientC, Msg(TMessageCode::connect_user, "Cid"));
  const std::string hostPoint = std::to_string(s.state().SpawnX) + ";" + std::to_string(s.state().SpawnY);
  EXPECT_EQ(s.TakeSent(), (std::vector<TSent>{{Msg(TMessageCode::you_connected, "0;trio.map;" + hostPoint), kClientB},
                                              {Msg(TMessageCode::you_connected, "0;trio.map;" + hostPoint), kClientC}}));
}

TEST(LobbyHost, InASharedArenaPointsOnRowsNobodyStartsOnComeFirst) {
  // Everyone heads right: a client placed on the host's row would start in its line.
  TSession s;
  s.dir.Write("spread.map", "6\n6\n#######\n#A   A#\n#     #\n#     #\n#     #\n#A    #\n#######\n");
  s.lobby->CreatePage().go();
  s.Create("spread.map", "Host", 0, true);  // spawns (1,1) (5,1) (1,5); the host takes (1,1)
  s.TakeSent();
  s.From(kClientB, Msg(TMessageCode::connect_user, "Bob"));
  s.From(kClientC, Msg(TMessageCode::connect_user, "Cid"));  // only the host's row is left
  EXPECT_EQ(s.TakeSent(), (std::vector<TSent>{{Msg(TMessageCode::you_connected, "0;spread.map;1;5"), kClientB},
                                              {Msg(TMessageCode::you_connected, "0;spread.map;5;1"), kClientC}}));
}

TEST(LobbyHost, InASharedArenaOnlyPointsAPlayerHoldsCountAgainstARow) {
  // Two free points share a row away from the host's: both are apart from every player, and
  // the first client gets one of them rather than the free point on the host's own row.
  TSession s;
  s.dir.Write("pair.map", "6\n6\n#######\n#A   A#\n#     #\n#     #\n#     #\n#A  A #\n#######\n");
  s.lobby->CreatePage().go();
  s.Create("pair.map", "Host", 0, true);  // spawns (1,1) (5,1) (1,5) (4,5); the host takes (1,1)
  s.TakeSent();
  s.From(kClientB, Msg(TMessageCode::connect_user, "Bob"));
  EXPECT_EQ(s.TakeSent(), (std::vector<TSent>{{Msg(TMessageCode::you_connected, "0;pair.map;1;5"), kClientB}}));
}

TEST(LobbyHost, MalformedJoinsAreDroppedWhole) {
  TSession s;
  s.Create();
  s.TakeSent();
  for (const std::string& payload : {std::string(), std::string("5"), std::string("Bob"), std::string("Bob8"),
                                     std::string("B;b2"), std::string(";3"), std::string("B\nb2"),
                                     std::string("\x7f" "2")})
    s.From(kClientB, Msg(TMessageCode::connect_user_ok, payload));
  EXPECT_EQ(s.Rows(s.w().Users), QStringList{"Host"});
  EXPECT_TRUE(s.TakeSent().empty());
}

TEST(LobbyHost, DisconnectRemovesOnlyTheSendersRow) {
  TSession s;
  s.Create();
  s.From(kClientB, Msg(TMessageCode::connect_user_ok, "Bob1"));
  s.From(kClientC, Msg(TMessageCode::connect_user_ok, "Cid2"));
  s.TakeSent();
  s.From(kStranger, Msg(TMessageCode::disconnect_user, "Bob"));
  s.From(kClientB, Msg(TMessageCode::disconnect_user, "Host"));
  EXPECT_EQ(s.Rows(s.w().Users), (QStringList{"Host", "Bob", "Cid"}));
  EXPECT_TRUE(s.TakeSent().empty());
  EXPECT_EQ(s.w().Samples1->text(), "Клиент отключился");  // the status says so either way
  s.From(kClientB, Msg(TMessageCode::disconnect_user, "Bob"));
  EXPECT_EQ(s.Rows(s.w().Users), (QStringList{"Host", "Cid"}));
  EXPECT_EQ(s.w().Samples1->text(), "Клиент отключился");
  EXPECT_EQ(s.TakeSent(), (std::vector<TSent>{{Msg(TMessageCode::user_map, "Host0;Cid2;"), kClientC}}));
}

TEST(LobbyHost, StopTellsEveryClientAndCreateTakesTheNextEntryRoundTheTable) {
  TSession s;
  s.Create("trio.map");
  s.From(kClientB, Msg(TMessageCode::connect_user_ok, "Bob1"));
  s.From(kClientC, Msg(TMessageCode::connect_user_ok, "Cid2"));
  s.TakeSent();
  QTest::mouseClick(s.w().StopServButton, Qt::LeftButton);
  EXPECT_EQ(s.TakeSent(), (std::vector<TSent>{{Msg(TMessageCode::disconnect_server), kClientB},
                                              {Msg(TMessageCode::disconnect_server), kClientC}}));
  EXPECT_EQ(s.w().Users->topLevelItemCount(), 0);
  EXPECT_EQ(s.w().Samples1->text(), "Игра остановлена");
  EXPECT_FALSE(s.state().ServerMode);
  EXPECT_FALSE(s.lobby->CreatePage().Iserv().isActive());
  EXPECT_TRUE(s.w().Make->isEnabled() && s.w().Maps->isEnabled());
  // Entries 2 and 3, then round to 1 again: never past the filled entries.
  const std::pair<int, int> expected[] = {{3, 1}, {3, 2}, {1, 1}};
  for (const auto& e : expected) {
    QTest::mouseClick(s.w().Make, Qt::LeftButton);
    EXPECT_EQ(std::pair(s.state().SpawnX, s.state().SpawnY), e);
    QTest::mouseClick(s.w().StopServButton, Qt::LeftButton);
  }
  // A map without spawn points refuses every join and puts the host at (0, 0); the index
  // still advances, never reset, so the next game on a map with points goes on from it.
  s.Create("empty.map");
  EXPECT_EQ(s.state().SpawnIndex, 2);
  EXPECT_EQ(std::pair(s.state().SpawnX, s.state().SpawnY), std::pair(0, 0));
  s.TakeSent();
  s.From(kClientB, Msg(TMessageCode::connect_user, "Bob"));
  EXPECT_EQ(s.TakeSent(), (std::vector<TSent>{{Msg(TMessageCode::err_max_players), kClientB}}));
  QTest::mouseClick(s.w().StopServButton, Qt::LeftButton);
  s.Create("trio.map");
  EXPECT_EQ(std::pair(s.state().SpawnX, s.state().SpawnY), std::pair(3, 2));
}

TEST(LobbyHost, ALobbyThatNeverCreatedAGameSendsEntryZero) {
  TSession s;
  s.Pick(s.w().Maps, "Duo.map");
  s.From(kClientB, Msg(TMessageCode::connect_user, "Bob"));
  EXPECT_EQ(s.TakeSent(), (std::vector<TSent>{{Msg(TMessageCode::you_connected, ";;0;0"), kClientB}}));
  s.From(kClientB, Msg(TMessageCode::user_echo));
  s.state().ServerTitle = "\x01" "Title";
  s.From(kClientB, Msg(TMessageCode::user_echo, "ignored"));
  EXPECT_EQ(s.TakeSent(), (std::vector<TSent>{{"", kClientB}, {"\x01" "Title", kClientB}}));
}

TEST(LobbyHost, StartSendsTheGameStartToEachClientAndHidesTheLobby) {
  TSession s;
  s.Create();
  s.From(kClientB, Msg(TMessageCode::connect_user_ok, "Bob1"));
  s.lobby->show();
  s.TakeSent();
  QTest::mouseClick(s.w().Start, Qt::LeftButton);
  EXPECT_EQ(s.TakeSent(), (std::vector<TSent>{{Msg(TMessageCode::game_start), kClientB}}));
  EXPECT_FALSE(s.lobby->isVisible());
  EXPECT_TRUE(s.game.isVisible());
  EXPECT_FALSE(s.lobby->Connections().isActive());
  EXPECT_TRUE(s.lobby->CreatePage().Iserv().isActive());  // the presence broadcast goes on during play
  // The next two presence ticks send the start again; the third only announces.
  const TSent echo{Msg(TMessageCode::server_echo, "Host"), QString()};
  const TSent start{Msg(TMessageCode::game_start), kClientB};
  for (const auto& expected : {std::vector<TSent>{echo, start}, std::vector<TSent>{echo, start}, std::vector<TSent>{echo}}) {
    s.lobby->CreatePage().IservTimer();
    EXPECT_EQ(s.TakeSent(), expected);
  }
}

// ---- the launch, on the session alone ------------------------------------------------------------

// A session whose hooks write down what happens, in order.
struct TLaunchLog {
  TLaunchLog() {
    TLobbySession::THooks h;
    h.Push = [this](const std::string& m) { log.push_back("push " + std::to_string(m[0])); };
    h.PushIp = [this](const std::string& m, const std::string& a) { log.push_back("puship " + std::to_string(m[0]) + " " + a); };
    h.LeaveLobby = [this] { log.push_back("leave"); };
    h.StartGame = [this](int c, std::int32_t x, std::int32_t y, const std::string& map) {
      log.push_back("start " + std::to_string(c) + " " + std::to_string(x) + " " + std::to_string(y) + " " + map);
    };
    session = std::make_unique<TLobbySession>(std::move(h));
  }
  std::vector<std::string> Take() { return std::exchange(log, {}); }
  std::vector<std::string> log;
  std::unique_ptr<TLobbySession> session;
};

TEST(LobbyLaunch, HostLeavesTellsEachClientThenStartsInItsColourAtItsSpawnPoint) {
  TLaunchLog l;
  l.session->SetMap({{5, 5}, {3, 7}});
  l.session->MakeClick("duel.map", "Host", 1);
  l.session->StopServButtonClick();
  l.session->MakeClick("duel.map", "Host", 1);  // the second game takes entry 2: (3, 7)
  l.session->OnPush(Msg(TMessageCode::connect_user_ok, "Bob2"), "10.0.0.2");
  l.session->OnPush(Msg(TMessageCode::connect_user_ok, "Cid3"), "10.0.0.3");
  l.Take();
  l.session->StartClick();
  EXPECT_EQ(l.Take(), (std::vector<std::string>{"leave", "puship 13 10.0.0.2", "puship 13 10.0.0.3",
                                                 "start 1 96 224 duel.map"}));
  // A server without clients starts alone.
  TLaunchLog alone;
  alone.session->MakeClick("duel.map", "Solo", 4);
  alone.Take();
  alone.session->StartClick();
  EXPECT_EQ(alone.Take(), (std::vector<std::string>{"leave", "start 4 0 0 duel.map"}));
}

TEST(LobbyLaunch, ClientStartsInTheColourItJoinedWith) {
  struct TCase {
    const char* taken;
    int picked;  // position in the colour box; -1 when the client never picked
    const char* expected;
  } cases[] = {
      {"0", 1, "start 2 64 96 arena.map"},   // red taken: blue is the list's second item
      {"01", 0, "start 2 64 96 arena.map"},  // blue is the first
      {"0", -1, "start 0 64 96 arena.map"},  // never picked: colour 0
  };
  for (const TCase& c : cases) {
    TLaunchLog l;
    l.session->SetJoinFields("10.0.0.1", "Ann");
    l.session->ConnectBClick();
    l.session->OnPush(Msg(TMessageCode::you_connected, std::string(c.taken) + ";arena.map;2;3"), "10.0.0.1");
    if (c.picked >= 0) {
      l.session->ClientColorChange(c.picked);
      l.session->ConnectBClick();
    }
    l.Take();
    l.session->OnPush(Msg(TMessageCode::game_start), "10.0.0.1");
    EXPECT_EQ(l.Take(), (std::vector<std::string>{"leave", c.expected})) << c.taken << " " << c.picked;
  }
}

TEST(LobbyClient, TheColourPickedLastIsPickedAgainWhileItIsFree) {
  const struct {
    int preferred;
    const char* taken;
    std::optional<int> picked;
  } cases[] = {{2, "0", 2}, {2, "02", std::nullopt}, {-1, "0", std::nullopt}, {7, "", 7}};
  for (const auto& c : cases) {
    TLaunchLog l;
    l.session->SetPreferredColour(c.preferred);
    l.session->SetJoinFields("10.0.0.1", "Ann");
    l.session->ConnectBClick();
    l.session->OnPush(Msg(TMessageCode::you_connected, std::string(c.taken) + ";arena.map;2;3"), "10.0.0.1");
    EXPECT_EQ(l.session->ClientColour(), c.picked) << c.preferred << " " << c.taken;
    EXPECT_EQ(l.session->Lobby().ColourPicked, c.picked.has_value());
    EXPECT_EQ(l.session->Join().ConnectEnabled, c.picked.has_value());  // the second press joins
    EXPECT_EQ(l.session->Join().Status, "Запрос принят. Выберите цвет");
  }
  // The player's own pick is the colour picked next time.
  TLaunchLog l;
  l.session->SetPreferredColour(2);
  l.session->SetJoinFields("10.0.0.1", "Ann");
  l.session->ConnectBClick();
  l.session->OnPush(Msg(TMessageCode::you_connected, "0;arena.map;2;3"), "10.0.0.1");
  l.session->ClientColorChange(4);  // green, blue, lilac, grey, orange: orange
  EXPECT_EQ(l.session->PreferredColour(), 5);
}

// ---- client side -------------------------------------------------------------------------------

// A client page with a server row clicked and a name typed, after the first press.
void AskServer(TSession& s, const QString& name = "Bob") {
  s.From(kServer, Msg(TMessageCode::server_echo, "Duel"));
  QTreeWidget* servers = s.w().Servers;
  QTest::mouseClick(servers->viewport(), Qt::LeftButton, {}, servers->visualItemRect(servers->topLevelItem(0)).center());
  ASSERT_EQ(s.w().IpEdit->text(), kServer);
  QTest::keyClicks(s.w().ClientName, name);
  ASSERT_TRUE(s.w().ConnectB->isEnabled());
  s.TakeSent();
  QTest::mouseClick(s.w().ConnectB, Qt::LeftButton);
}

QStringList Items(QComboBox* box) {
  QStringList items;
  for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
  return items;
}

TEST(LobbyClient, DiscoveryListsEachNameOnceAndStaysBounded) {
  TSession s;
  s.From(kServer, Msg(TMessageCode::server_echo, "Duel"));
  s.From(kClientB, Msg(TMessageCode::server_echo, "Duel"));
  EXPECT_EQ(s.Rows(s.w().Servers, 1), QStringList{kServer});
  for (int i = 0; i < 400; ++i) s.From(kStranger, Msg(TMessageCode::server_echo, "flood" + std::to_string(i)));
  EXPECT_EQ(s.w().Servers->topLevelItemCount(), TMainForm::kMaxServers);
}

TEST(LobbyClient, TwoPressJoin) {
  TSession s;
  AskServer(s, "Bob");
  Ui::TMainForm& w = s.w();
  EXPECT_EQ(s.TakeSent(), (std::vector<TSent>{{Msg(TMessageCode::connect_user, "Bob"), kServer}}));
  EXPECT_EQ(w.Samples2->text(), "Подключение...");
  EXPECT_TRUE(w.DisConnectB->isEnabled());
  EXPECT_FALSE(w.IpEdit->isEnabled() || w.ClientName->isEnabled() || w.ClientColor->isEnabled() || w.ConnectB->isEnabled());
  // While the join is under way, a click in the servers list changes nothing.
  s.From(kStranger, Msg(TMessageCode::server_echo, "Other"));
  QTest::mouseClick(w.Servers->viewport(), Qt::LeftButton, {}, w.Servers->visualItemRect(w.Servers->topLevelItem(1)).center());
  EXPECT_EQ(w.IpEdit->text(), kServer);

  s.From(kServer, Msg(TMessageCode::you_connected, "03;arena.map;12;-5"));
  EXPECT_EQ(Items(w.ClientColor), (QStringList{"Зелёный", "Синий", "Серый", "Оранжевый", "Жёлтый", "Фиолетовый", "<Случайно>"}));
  EXPECT_EQ(w.Samples2->text(), "Запрос принят. Выберите цвет");
  EXPECT_TRUE(w.ClientColor->isEnabled());
  EXPECT_EQ(s.state().MapName, "arena.map");
  EXPECT_EQ(std::pair(s.state().SpawnX, s.state().SpawnY), std::pair(12, -5));

  s.TakeSent();
  emit w.ClientColor->customContextMenuRequested(QPoint(5, 5));  // a right click asks for free colours
  EXPECT_EQ(s.TakeSent(), (std::vector<TSent>{{Msg(TMessageCode::get_free_colors), kServer}}));

  s.Pick(w.ClientColor, "<Случайно>");  // one of the listed colours, at random
  EXPECT_GE(ColourNames().indexOf(w.ClientColor->currentText()), 1);
  s.Pick(w.ClientColor, "Синий");
  EXPECT_TRUE(w.ConnectB->isEnabled());
  QTest::mouseClick(w.ConnectB, Qt::LeftButton);
  EXPECT_EQ(s.TakeSent(), (std::vector<TSent>{{Msg(TMessageCode::connect_user_ok, "Bob2"), kServer}}));
  EXPECT_EQ(w.Samples2->text(), "Подключились удачно");
  EXPECT_FALSE(w.ConnectB->isEnabled() || w.ClientColor->isEnabled());

  s.From(kServer, Msg(TMessageCode::user_map, "Host0;Bob2;"));
  EXPECT_EQ(s.Rows(w.ServUsers), (QStringList{"Host", "Bob"}));
  EXPECT_EQ(w.ServUsers->topLevelItem(1)->data(0, Qt::UserRole).toInt(), 2);

  QTest::mouseClick(w.DisConnectB, Qt::LeftButton);
  EXPECT_EQ(s.TakeSent(), (std::vector<TSent>{{Msg(TMessageCode::disconnect_user, "Bob"), kServer}}));
  EXPECT_EQ(w.Samples2->text(), "Отключились");
  EXPECT_EQ(w.ServUsers->topLevelItemCount(), 0);
  EXPECT_TRUE(w.IpEdit->isEnabled() && w.ClientName->isEnabled() && w.ConnectB->isEnabled());
  EXPECT_FALSE(w.ClientColor->isEnabled() || w.DisConnectB->isEnabled());
  EXPECT_FALSE(s.state().ColourPicked);
}

TEST(LobbyClient, RefusalsShowTheirTexts) {
  TSession s;
  AskServer(s);
  const std::pair<TMessageCode, const char*> cases[] = {
      {TMessageCode::err_max_players, "Ошибка: Количество игроков максимально"},
      {TMessageCode::err_bad_name, "Ошибка: Данное имя недопустимо"},
      {TMessageCode::err_name_used, "Ошибка: Данное имя уже использовано"},
  };
  for (const auto& [code, text] : cases) {
    s.From(kServer, Msg(code));
    EXPECT_EQ(s.w().Samples2->text(), QString::fromUtf8(text));
  }
  s.From(kServer, Msg(TMessageCode::err_colour_used, "15"));
  EXPECT_EQ(s.w().Samples2->text(), "Ошибка: Этот цвет уже выбран. Выберите другой");
  EXPECT_EQ(Items(s.w().ClientColor), (QStringList{"Красный", "Синий", "Сиренёвый", "Серый", "Жёлтый", "Фиолетовый", "<Случайно>"}));
  EXPECT_TRUE(s.w().ClientColor->isEnabled());
}

TEST(LobbyClient, OnlyTheOwnServerMayAnswerAndOnlyInWellFormedMessages) {
  TSession s;
  // Before any join nothing from anyone is acted on.
  s.From(kServer, Msg(TMessageCode::you_connected, "0;a.map;1;1"));
  EXPECT_EQ(Items(s.w().ClientColor), QStringList{"Не подключены"});
  AskServer(s);
  s.TakeSent();
  const std::string forged[] = {
      Msg(TMessageCode::you_connected, "0;a.map;1;1"), Msg(TMessageCode::err_max_players),
      Msg(TMessageCode::err_name_used),                Msg(TMessageCode::err_colour_used, "0"),
      Msg(TMessageCode::user_map, "Eve0;"),            Msg(TMessageCode::disconnect_server),
      Msg(TMessageCode::i_ready),                      Msg(TMessageCode::game_start)};
  for (const std::string& m : forged) s.From(kStranger, m);
  const std::string malformed[] = {
      Msg(TMessageCode::you_connected, "0;a.map;x;1"), Msg(TMessageCode::you_connected, "0;a.map;1"),
      Msg(TMessageCode::you_connected, "0;a.map;1;"),  Msg(TMessageCode::you_connected, "9;a.map;1;1"),
      Msg(TMessageCode::you_connected, "0;../x;1;1"),  Msg(TMessageCode::you_connected, "0;;1;1"),
      Msg(TMessageCode::you_connected, ""),            Msg(TMessageCode::err_colour_used, "1x"),
      Msg(TMessageCode::user_map, "Host0;Bob"),        Msg(TMessageCode::user_map, "Host0;;"),
      Msg(TMessageCode::user_map, "Host9;")};
  for (const std::string& m : malformed) s.From(kServer, m);
  EXPECT_EQ(s.w().Samples2->text(), "Подключение...");
  EXPECT_EQ(Items(s.w().ClientColor), QStringList{"Не подключены"});
  EXPECT_EQ(s.w().ServUsers->topLevelItemCount(), 0);
  EXPECT_TRUE(s.w().DisConnectB->isEnabled());
  EXPECT_FALSE(s.game.isVisible());
  EXPECT_EQ(s.TakeSent(), std::vector<TSent>{});
  EXPECT_TRUE(s.errors.isEmpty());
}

TEST(LobbyClient, OwnServerIsRecognisedByTheParsedAddress) {
  // The edit's text as typed; replies come from the address the join was sent to.
  const std::pair<const char*, bool> cases[] = {
      {"10.0.0.1", true}, {"10.0.0.1 ", true}, {"10.1", true}, {"012.0.0.1", true}, {"10.0.0.10", false}};
  for (const auto& [typed, accepted] : cases) {
    TSession s;
    s.w().IpEdit->setText(typed);
    QTest::keyClicks(s.w().ClientName, "Bob");
    QTest::mouseClick(s.w().ConnectB, Qt::LeftButton);
    s.From(kServer, Msg(TMessageCode::you_connected, "0;trio.map;1;1"));
    EXPECT_EQ(s.w().Samples2->text(), accepted ? "Запрос принят. Выберите цвет" : "Подключение...") << typed;
  }
}

TEST(LobbyClient, ServerGoingAwayReturnsToNotJoined) {
  TSession s;
  AskServer(s);
  s.From(kServer, Msg(TMessageCode::you_connected, "0;trio.map;1;1"));
  s.Pick(s.w().ClientColor, "Серый");
  // Choosing: connect is enabled again, so the server's notice is not acted on yet.
  s.From(kServer, Msg(TMessageCode::disconnect_server));
  EXPECT_EQ(s.w().Samples2->text(), "Запрос принят. Выберите цвет");
  QTest::mouseClick(s.w().ConnectB, Qt::LeftButton);
  s.From(kServer, Msg(TMessageCode::user_map, "Host0;Bob4;"));
  s.From(kServer, Msg(TMessageCode::disconnect_server));
  Ui::TMainForm& w = s.w();
  EXPECT_EQ(w.Samples2->text(), "Сервер отключился");
  EXPECT_EQ(w.ServUsers->topLevelItemCount(), 0);
  EXPECT_FALSE(w.DisConnectB->isEnabled());
  EXPECT_TRUE(w.IpEdit->isEnabled() && w.ClientName->isEnabled() && w.ClientColor->isEnabled() && w.ConnectB->isEnabled());
  EXPECT_FALSE(s.state().ColourPicked);
  // The old colour list stays; a pick there joins at once, and the join holds the page.
  s.Pick(w.ClientColor, "Серый");
  s.TakeSent();
  QTest::mouseClick(w.ConnectB, Qt::LeftButton);
  EXPECT_EQ(s.TakeSent(), (std::vector<TSent>{{Msg(TMessageCode::connect_user_ok, "Bob4"), kServer}}));
  EXPECT_TRUE(w.DisConnectB->isEnabled());
  EXPECT_FALSE(w.IpEdit->isEnabled());
}

TEST(LobbyClient, IReadyFromTheServerLeavesAndGameStartStarts) {
  TSession s;
  AskServer(s);
  s.From(kServer, Msg(TMessageCode::i_ready));
  EXPECT_EQ(s.w().Samples2->text(), "Отключились");
  AskServer(s);
  s.From(kServer, Msg(TMessageCode::you_connected, "0;trio.map;3;7"));
  s.Pick(s.w().ClientColor, "Синий");
  QTest::mouseClick(s.w().ConnectB, Qt::LeftButton);
  s.lobby->show();
  s.From(kServer, Msg(TMessageCode::game_start));
  EXPECT_FALSE(s.lobby->isVisible());
  EXPECT_TRUE(s.game.isVisible());
  EXPECT_FALSE(s.lobby->Connections().isActive());
}

TEST(LobbyClient, NameEditsRefuseTheSeparator) {
  TSession s;
  QTest::keyClicks(s.w().ClientName, "a;b");
  QTest::keyClicks(s.w().ServerName, ";x;");
  EXPECT_EQ(s.w().ClientName->text(), "ab");
  EXPECT_EQ(s.w().ServerName->text(), "x");
}

// ---- settings page ------------------------------------------------------------------------------

// A key event as the window system delivers it: Qt's key, the text, and the native scan
// code (Linux key code + 8, as X11 and Wayland report it; 0 where none is known).
void PressKey(QWidget* w, int key, const QString& text = {}, quint32 native = 0) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, native, 0, 0, text);
  QApplication::sendEvent(w, &press);
}

TEST(SettingsPage, KeyNamesOnTheSelectedRow) {
  TSession s;
  QTreeWidget* list = s.w().Buttons;
  list->setCurrentItem(list->topLevelItem(2));  // "Влево"
  struct TCase {
    int key;
    const char* text;
    quint32 native;
    const char* shown;
  } cases[] = {
      {Qt::Key_Left, "", 0, "Курсор влево"},
      {Qt::Key_Right, "", 0, "Курсор вправо"},
      {Qt::Key_Up, "", 0, "Курсор вверх"},
      {Qt::Key_Down, "", 0, "Курсор вниз"},
      {Qt::Key_Space, " ", 0, "Пробел"},
      {Qt::Key_Q, "q", 0, "Q"},
      {Qt::Key_Z, "z", 0, "Z"},
      // A Cyrillic layout: the key in the W place gives "Ц", the one in the F place "А".
      {0x426, "ц", 17 + 8, "W"},
      {0x410, "а", 33 + 8, "F"},
  };
  for (const TCase& c : cases) {
    PressKey(list, c.key, QString::fromUtf8(c.text), c.native);
    EXPECT_EQ(list->topLevelItem(2)->text(1), QString::fromUtf8(c.shown)) << c.shown;
    EXPECT_EQ(list->currentItem(), list->topLevelItem(2));  // consumed: the selection stays
  }
  // A digit or F2 changes nothing and goes on to the list, which handles keys such as End.
  QTest::keyClick(list, Qt::Key_5);
  QTest::keyClick(list, Qt::Key_F2);
  EXPECT_EQ(list->topLevelItem(2)->text(1), "F");
  QTest::keyClick(list, Qt::Key_End);
  EXPECT_EQ(list->currentItem(), list->topLevelItem(5));
  QTest::mouseClick(s.w().Default, Qt::LeftButton);
  QStringList keys;
  for (int i = 0; i < list->topLevelItemCount(); ++i) keys << list->topLevelItem(i)->text(1);
  EXPECT_EQ(keys, (QStringList{"W", "S", "A", "D", "Пробел", "P"}));
}

// ---- colour pickers --------------------------------------------------------------------------------

// One item drawn on white, as the box draws it into its item rectangle.
QImage DrawnItem(TSession& s, bool clientBox, int index) {
  QImage image(120, 16, QImage::Format_ARGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  if (clientBox)
    s.lobby->Icons().ClientColorDrawItem(*s.w().ClientColor, p, index, QRect(0, 0, 120, 16));
  else
    s.lobby->Icons().ColorBoxDrawItem(*s.w().ColorBox, p, index, QRect(0, 0, 120, 16));
  return image;
}

// Icon `icon` of `Colors` is drawn at (0, 1): its opaque pixels are there unchanged.
bool ShowsIcon(TSession& s, const QImage& item, int icon) {
  const QImage picture = s.lobby->Icons().Colors()[static_cast<std::size_t>(icon)].toImage();
  int opaque = 0;
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x)
      if (picture.pixelColor(x, y).alpha() == 255) {
        ++opaque;
        if (item.pixelColor(x, y + 1) != picture.pixelColor(x, y)) return false;
      }
  return opaque > 50;
}

bool NoIcon(const QImage& item) {
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 13; ++x)
      if (item.pixelColor(x, y) != QColor(Qt::white)) return false;
  return true;
}

TEST(ColourPickers, IconsFollowIndexOrItemText) {
  TSession s;
  ASSERT_EQ(s.lobby->Icons().Colors().size(), 10u);
  for (const QPixmap& icon : s.lobby->Icons().Colors()) {
    ASSERT_EQ(icon.size(), QSize(12, 12));
    EXPECT_EQ(icon.toImage().pixelColor(0, 0).alpha(), 0);  // transparent corners
  }
  // The decoded red ball is mostly red; the grey one grey.
  const QColor red = s.lobby->Icons().Colors()[0].toImage().pixelColor(7, 8);
  EXPECT_GT(red.red(), 2 * red.green());
  const QColor grey = s.lobby->Icons().Colors()[4].toImage().pixelColor(7, 8);
  EXPECT_LT(std::abs(grey.red() - grey.blue()), 20);
  // The host's box: item n shows icon n, "<Случайно>" (item 8) the sector ball.
  for (int n = 0; n < 9; ++n) EXPECT_TRUE(ShowsIcon(s, DrawnItem(s, false, n), n)) << n;
  // The client's box by text: blue and grey show icons 2 and 4, "<Случайно>" icon 8,
  // "Не подключены" its text only, indented like the colour names.
  AskServer(s);
  s.From(kServer, Msg(TMessageCode::you_connected, "0135671;m.map;0;0"));
  ASSERT_EQ(Items(s.w().ClientColor), (QStringList{"Синий", "Серый", "<Случайно>"}));
  EXPECT_TRUE(ShowsIcon(s, DrawnItem(s, true, 0), 2));
  EXPECT_TRUE(ShowsIcon(s, DrawnItem(s, true, 1), 4));
  EXPECT_TRUE(ShowsIcon(s, DrawnItem(s, true, 2), 8));
  s.w().ClientColor->clear();
  s.w().ClientColor->addItem(QStringLiteral("Не подключены"));
  const QImage notConnected = DrawnItem(s, true, 0);
  EXPECT_TRUE(NoIcon(notConnected));
  EXPECT_NE(notConnected, QImage(DrawnItem(s, true, -1)));  // its text is drawn from x 14
}

}  // namespace

QUELLRUN_APP_TEST_MAIN()
