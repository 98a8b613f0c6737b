// SPDX-License-Identifier: GPL-3.0-or-later
// app_lobby_window_test.cpp -- the lobby window driven through its real widgets: pages,
// enabling rules, the poll, chat, emulator, help and the error reporter.
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTest>

#include <sys/inotify.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <set>

#include "app/lobby/chat_form.h"
#include "app/lobby/emulate.h"
#include "app/program/error_reporter.h"
#include "app/game/game_form.h"
#include "app/lobby/create_page.h"
#include "app/lobby/join_page.h"
#include "app/lobby/main_form.h"
#include "app/program/program_windows.h"
#include "app/lobby/wire_text.h"
#include "app_test_main.h"
#include "message_box_watch.h"
#include "net/l_net.h"
#include "platform/null/null_app_events.h"
#include "netns_guard.h"
#include "udp_peer.h"
#include "ui_chat_form.h"
#include "ui_emulate.h"
#include "ui_main_form.h"

using namespace quellrun;

namespace {

// Port the lobby under test binds; UdpPeer endpoints send to it, and every datagram in these tests
// is aimed here.
constexpr std::uint16_t kPort = 21666;
// Port the test-side UdpPeer binds, so its datagrams reach the lobby from a port other than the
// lobby's own.
constexpr std::uint16_t kPeerPort = 21667;

// The four windows as the program builds them; the poll is run by hand.
struct TLobbyWindows {
  // Builds the full window set and stops the connections timer, so the poll runs only when a test
  // calls ConnectionsTimer itself and no stray tick can consume datagrams between a send and the
  // check.
  explicit TLobbyWindows(TMainForm::TOptions options = {})
      : windows(BuildProgramWindows(std::move(options))),
        lobby(windows->Lobby),
        game(*windows->Game),
        emulator(*windows->Emulator),
        chat(*windows->Chat) {
    // With the timer stopped, nothing is read from the socket until a test ticks the poll by hand.
    lobby->Connections().stop();
  }
  // Returns the chat box's lines as the user would see them; an empty box gives an empty list
  // rather than one empty string, so tests can compare against QStringList() directly.
  QStringList ChatLines() {
    // Lines can be appended while the chat window is hidden; flushing first makes them part of the
    // box's text before it is read.
    chat.FlushLines();
    QString text = chat.Widgets().ChatBox->toPlainText();
    // QString::split on an empty string yields one empty element, hence the explicit empty case.
    return text.isEmpty() ? QStringList() : text.split('\n');
  }
  Ui::TMainForm& w() { return lobby->Widgets(); }

  // Declared before the reference members so it is built first; lobby, game, emulator and chat all
  // bind into the object it owns and stay valid only while it lives.
  std::unique_ptr<TProgramWindows> windows;
  // A reference to the owning pointer inside windows, not a copy, so the lobby's lifetime stays
  // with the window set.
  std::unique_ptr<TMainForm>& lobby;
  TGameForm& game;
  TEmulate& emulator;
  TChatForm& chat;
};

TEST(LobbyWindow, StartsOnPageZeroWithItsInitialState) {
  TLobbyWindows s;
  Ui::TMainForm& w = s.w();
  EXPECT_EQ(s.lobby->windowTitle(), "Вход в игру Quellrun");
  EXPECT_EQ(s.lobby->size(), QSize(529, 289));
  EXPECT_TRUE(s.lobby->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(w.SetControl->currentIndex(), 0);
  EXPECT_EQ(w.Capt->text(), "Quellrun - Создать игру");
  EXPECT_FALSE(w.Make->isEnabled());
  EXPECT_FALSE(w.StopServButton->isEnabled());
  EXPECT_FALSE(w.Start->isEnabled());
  EXPECT_EQ(w.ColorBox->count(), 9);
  EXPECT_EQ(w.ColorBox->itemText(8), "<Случайно>");
  EXPECT_EQ(w.ColorBox->currentIndex(), -1);
  EXPECT_EQ(w.Users->columnWidth(0), 149);
  EXPECT_EQ(w.Users->columnWidth(1), 80);
  EXPECT_EQ(w.Servers->columnWidth(0), 63);
  EXPECT_EQ(w.Servers->columnWidth(1), 62);
  EXPECT_EQ(w.ServUsers->columnWidth(0), 228);
  EXPECT_FALSE(w.ClientColor->isEnabled());
  EXPECT_EQ(w.ClientColor->count(), 1);
  EXPECT_EQ(w.ClientColor->currentText(), "Не подключены");
  EXPECT_FALSE(w.ConnectB->isEnabled());
  EXPECT_FALSE(w.DisConnectB->isEnabled());
  EXPECT_TRUE(w.Samples1->text().isEmpty());
  EXPECT_TRUE(w.Samples2->text().isEmpty());
  // The interval is still set even though the constructor stopped the timer; only running is
  // turned off.
  EXPECT_TRUE(s.lobby->Connections().interval() == 50);
  EXPECT_FALSE(s.lobby->CreatePage().Iserv().isActive());
  EXPECT_EQ(s.chat.windowTitle(), "ЛС чат игроков Quellrun");
  EXPECT_EQ(s.emulator.windowTitle(), "Эмулятор мессагов");
  EXPECT_EQ(s.emulator.Widgets().Ip->text(), "192.168.0.1");
}

TEST(LobbyWindow, BottomButtonsSelectPagesAndCaptions) {
  TLobbyWindows s;
  Ui::TMainForm& w = s.w();
  // Each case is a bottom button, the stacked page it should select and the caption the title bar
  // should then show; the last case returns to page zero after the others moved away from it.
  struct Case {
    QPushButton* button;
    int page;
    const char* caption;
  } cases[] = {
      {w.LocalConnectButton, 1, "Quellrun - Подключится"},
      {w.SettingsButton, 2, "Quellrun - Настройки"},
      {w.Help, 3, "Quellrun - Помощь"},
      {w.LocalStartButton, 0, "Quellrun - Создать игру"},
  };
  for (const Case& c : cases) {
    QTest::mouseClick(c.button, Qt::LeftButton);
    EXPECT_EQ(w.SetControl->currentIndex(), c.page);
    EXPECT_EQ(w.Capt->text(), QString::fromUtf8(c.caption));
  }
}

TEST(LobbyWindow, DraggingTheCaptionMovesTheWindow) {
  TLobbyWindows s;
  s.lobby->move(100, 100);
  s.lobby->show();
  const QPoint start = s.lobby->pos();
  // Press at (50, 10) in caption coordinates; the move below to (80, 30) should therefore shift
  // the window by (30, 20).
  QTest::mousePress(s.w().Capt, Qt::LeftButton, {}, QPoint(50, 10));
  // Built by hand so the move event carries the held left button in its buttons set, which the
  // drag handler needs in order to treat it as a drag.
  QMouseEvent move(QEvent::MouseMove, QPointF(80, 30), s.w().Capt->mapToGlobal(QPointF(80, 30)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(s.w().Capt, &move);
  QTest::mouseRelease(s.w().Capt, Qt::LeftButton, {}, QPoint(80, 30));
  // Worked numbers: (80 - 50, 30 - 10) = (30, 20), measured against the position before the press.
  EXPECT_EQ(s.lobby->pos() - start, QPoint(30, 20));
}

TEST(LobbyWindow, CreateButtonFollowsNameMapAndColour) {
  TLobbyWindows s;
  Ui::TMainForm& w = s.w();
  w.Maps->insertItem(0, "arena.map");
  w.Maps->setCurrentIndex(0);
  QTest::keyClicks(w.ServerName, "Bob");
  EXPECT_FALSE(w.Make->isEnabled());  // no colour yet
  w.ColorBox->setCurrentIndex(2);
  // The colour handler is called directly after setting the index; the name field, by contrast,
  // re-evaluates the button on every keystroke, as the clear and retype below show.
  s.lobby->CreatePage().ColorBoxChange();
  EXPECT_TRUE(w.Make->isEnabled());
  w.ServerName->clear();
  EXPECT_FALSE(w.Make->isEnabled());
  QTest::keyClicks(w.ServerName, "B");
  EXPECT_TRUE(w.Make->isEnabled());
  // A lobby already serving a game keeps Make disabled even with a name, map and colour all set.
  s.lobby->Lobby().ServerMode = true;
  s.lobby->CreatePage().CanStart();
  EXPECT_FALSE(w.Make->isEnabled());
}

TEST(LobbyWindow, RandomColourPicksOneOfTheEightNames) {
  TLobbyWindows s;
  Ui::TMainForm& w = s.w();
  w.Maps->insertItem(0, "arena.map");
  w.Maps->setCurrentIndex(0);
  QTest::keyClicks(w.ServerName, "Bob");
  std::set<int> seen;
  // Index 8 is the random entry; each handler call must replace it with a real colour 0 to 7. With
  // 200 uniform draws the chance of missing any one of eight is about 8 × (7/8)^200, near 2e-11.
  for (int i = 0; i < 200; ++i) {
    w.ColorBox->setCurrentIndex(8);
    s.lobby->CreatePage().ColorBoxChange();
    ASSERT_GE(w.ColorBox->currentIndex(), 0);
    ASSERT_LE(w.ColorBox->currentIndex(), 7);
    seen.insert(w.ColorBox->currentIndex());
  }
  // Every one of the eight real colours turned up, and the button stays enabled after a random
  // pick.
  EXPECT_EQ(seen.size(), 8u);
  EXPECT_TRUE(w.Make->isEnabled());
}

TEST(LobbyWindow, ConnectButtonFollowsAddressNameAndDisconnectButton) {
  TLobbyWindows s;
  Ui::TMainForm& w = s.w();
  QTest::keyClicks(w.IpEdit, "10.0.0.1");
  EXPECT_FALSE(w.ConnectB->isEnabled());
  QTest::keyClicks(w.ClientName, "Ann");
  EXPECT_TRUE(w.ConnectB->isEnabled());
  s.lobby->Session().Join().DisconnectEnabled = true;  // a join under way
  s.lobby->JoinPage().CanConnect();
  EXPECT_FALSE(w.ConnectB->isEnabled());
  s.lobby->Session().Join().DisconnectEnabled = false;
  w.IpEdit->clear();
  EXPECT_FALSE(w.ConnectB->isEnabled());
}

TEST(LobbyWindow, PickingAClientColourEnablesConnectAtOnce) {
  TLobbyWindows s;
  Ui::TMainForm& w = s.w();
  // Three entries in the join page's colour list: two real colours and the random entry, which
  // Render places at index 2.
  s.lobby->Session().Join().ColourItems = {2, 4, kRandomItem};  // blue, grey, random
  s.lobby->Render();
  ASSERT_EQ(w.ClientColor->itemText(2), "<Случайно>");
  w.ClientColor->setCurrentIndex(2);
  s.lobby->JoinPage().ClientColorChange();
  // The random entry resolves to one of the two real entries, never to itself.
  EXPECT_TRUE(w.ClientColor->currentIndex() == 0 || w.ClientColor->currentIndex() == 1);
  EXPECT_TRUE(s.lobby->Lobby().ColourPicked);
  EXPECT_TRUE(w.ConnectB->isEnabled());  // without consulting the address and name
}

// Six datagrams in one tick: three carry chat text and three carry nothing usable, and the lines
// must appear in send order with the empty, oversized and payload-less ones dropped.
TEST(LobbyPoll, DrainsInArrivalOrderSkippingWhatCarriesNoMessage) {
  QUELLRUN_REQUIRE_NETNS();
  TLobbyWindows s;
  TUdpPeer peer(kPeerPort, kPort);
  std::vector<std::uint8_t> oversized(300, 'x');
  // Leading bytes match the chat datagrams below; the remaining 298 'x' bytes make it longer than
  // the lobby's read buffer, so it is skipped rather than cut.
  oversized[0] = 0;
  oversized[1] = 12;
  peer.Send({0, 12, 'o', 'n', 'e'});
  peer.Send({0});          // an empty payload
  peer.Send(oversized);    // longer than a lobby reads
  peer.Send({2, 9, 0});    // an acknowledged datagram with no payload
  peer.Send({0, 12, 't', 'w', 'o'});
  peer.Send({0, 12, 'a', 'b', 0, 'c', 'd'});  // cut at the zero byte
  ASSERT_TRUE(FlushLoopback());
  // A single tick must drain the whole queue, not one datagram per tick.
  s.lobby->ConnectionsTimer();  // one tick reads them all
  EXPECT_EQ(s.ChatLines(), QStringList({"one", "two", "ab"}));
}

TEST(LobbyPoll, OneTickStopsReadingOnceItHasTaken25Milliseconds) {
  QUELLRUN_REQUIRE_NETNS();
  quellrun::TTestClock clock;
  // Starting 15 ms below the 32-bit limit makes the clock wrap to 5 after two answers, so the
  // elapsed-time check must use unsigned difference to keep seeing 20 ms rather than a huge or
  // negative span.
  clock.Set(0xFFFFFFFFu - 14);  // the clock wraps during the first tick
  // Each join request takes 10 ms to answer; the answer is a send.
  int answers = 0;
  // Options: a network start that uses NetStartup, the lobby port, a send hook that counts answers
  // and costs 10 ms each, and the test clock as the poll's time source.
  TLobbyWindows s({NetStartup, kPort, [&](const std::string&, const QString&) {
                     ++answers;
                     clock.Advance(10);
                   },
                   &clock});
  TUdpPeer peer(kPeerPort, kPort);
  // Five join requests, named 'a' through 'e', queued before the first tick.
  for (std::uint8_t name = 'a'; name < 'f'; ++name) peer.Send({0, 2, name});
  ASSERT_TRUE(FlushLoopback());
  s.lobby->ConnectionsTimer();
  EXPECT_EQ(answers, 3);  // after 10 and 20 ms it reads on; after 30 ms the rest wait
  // The two requests left unread stay in the socket queue and are answered on the next tick.
  s.lobby->ConnectionsTimer();
  EXPECT_EQ(answers, 5);
}

TEST(LobbyPoll, AGameStartEndsThePollTheRestOfItsTickIncluded) {
  QUELLRUN_REQUIRE_NETNS();
  TLobbyWindows s;
  QTest::keyClicks(s.w().IpEdit, "127.0.0.1");
  QTest::keyClicks(s.w().ClientName, "Ann");
  s.lobby->JoinPage().ConnectBClick();  // a join under way with the server at 127.0.0.1
  TUdpPeer server(kPeerPort, kPort);
  server.Send({0, 13});                      // game_start
  server.Send({0, 12, 'l', 'a', 't', 'e'});  // a chat line queued behind it
  ASSERT_TRUE(FlushLoopback());
  // The game_start message opens the game window and ends polling at once; the queued chat line
  // behind it is never read.
  s.lobby->ConnectionsTimer();
  EXPECT_TRUE(s.game.isVisible());
  EXPECT_TRUE(s.ChatLines().isEmpty());
  // After the game starts the lobby does not resume reading, so the queued line stays unread here
  // too.
  s.lobby->ConnectionsTimer();  // nor does any later tick
  EXPECT_TRUE(s.ChatLines().isEmpty());
}

TEST(LobbyPoll, OwnChatLineComesBackAsALine) {
  QUELLRUN_REQUIRE_NETNS();
  TLobbyWindows s;
  QTest::keyClicks(s.w().ClientName, "Ann");
  // Return in the edit box sends the line and clears the box; the sender's name comes from the
  // client name field, giving "[Ann] hello".
  QTest::keyClicks(s.chat.Widgets().EditBox, "hello");
  QTest::keyClick(s.chat.Widgets().EditBox, Qt::Key_Return);
  EXPECT_TRUE(s.chat.Widgets().EditBox->text().isEmpty());
  EXPECT_TRUE(s.ChatLines().isEmpty());  // not shown until it comes back
  // The line only shows once the poll reads it back, so the chat box reflects what went over the
  // network rather than what was typed.
  ASSERT_TRUE(FlushLoopback());
  s.lobby->ConnectionsTimer();
  EXPECT_EQ(s.ChatLines(), QStringList({"[Ann] hello"}));
}

TEST(LobbyPoll, CyrillicChatTravelsAsSingleBytes) {
  QUELLRUN_REQUIRE_NETNS();
  TLobbyWindows s;
  // Six Cyrillic letters; the wire format is expected to use one byte per letter, not UTF-8.
  s.chat.Widgets().EditBox->setText("Привет");
  s.chat.AddClick();  // no name: sent as a guest
  ASSERT_TRUE(FlushLoopback());
  std::uint8_t buf[256];
  std::string from;
  std::int32_t length = 0;
  std::uint16_t port = 0;
  // Reads the datagram directly, before any poll, so the exact bytes can be compared; 255 leaves
  // room in the 256-byte buffer.
  const std::int32_t r = NetReceive(buf, 255, from, length, port);  // the wire bytes, as the poll sees them
  const std::vector<std::uint8_t> expected = {12, '[', 0xC3, 0xEE, 0xF1, 0xF2, 0xFC, ']', ' ',
                                              0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2};
  ASSERT_GT(r, 0);
  EXPECT_EQ(std::vector<std::uint8_t>(buf, buf + r), expected);
  // Feeds the same bytes into the dispatcher so the round trip back to Cyrillic text is checked
  // too.
  s.lobby->OnPush(std::string(reinterpret_cast<char*>(buf), static_cast<std::size_t>(r)), QString::fromStdString(from));
  EXPECT_EQ(s.ChatLines(), QStringList({"[Гость] Привет"}));
}

TEST(LobbyPoll, PortAlreadyTakenStartsSilentlyAndReceivesNothing) {
  QUELLRUN_REQUIRE_NETNS();
  // Closes the socket left by an earlier test so the squatter below can take the lobby port first.
  NetShutdown();                         // release the port an earlier lobby bound
  TUdpPeer squatter(kPort, kPeerPort);  // another program holds the lobby port
  QStringList errors;
  SetErrorSink([&](const QString& e) { errors << e; });
  TLobbyWindows s;
  // Startup still counts as successful when binding fails, but no usable socket exists.
  EXPECT_TRUE(s.lobby->NetworkStarted());
  EXPECT_LE(NetState().NetSocket, 0);
  TUdpPeer sender(kPeerPort + 1, kPort);
  sender.Send({0, 12, 'x'});
  ASSERT_TRUE(FlushLoopback());
  s.lobby->ConnectionsTimer();
  EXPECT_TRUE(s.ChatLines().isEmpty());
  // A failed bind is neither reported through the error sink nor turned into a dialog.
  EXPECT_TRUE(errors.isEmpty());
  // Resets the sink so later tests are not recording into a list that no longer exists.
  SetErrorSink({});
}

TEST(LobbyStartup, NetworkStartFailureShowsTheMessageAndStopsCreation) {
  QString shown;
  // Records the dialog's text and title joined by '|' and returns true to answer it, so
  // construction is not blocked by a modal box.
  TMessageBoxWatch watch([&](QMessageBox& box) {
    shown = box.text() + "|" + box.windowTitle();
    return true;
  });
  // The startup function returns false, simulating a network layer that cannot start.
  TMainForm lobby(TMainForm::TOptions{[] { return false; }, kPort});
  EXPECT_TRUE(watch.Answered());
  EXPECT_FALSE(lobby.NetworkStarted());
  EXPECT_EQ(shown, "Невозможно инициализировать сетевой протокол|Ошибка");
}

// ---- text from outside is shown as plain text ---------------------------------------------

// Watches a file for being opened or read.
class TFileWatch {
 public:
  // Registers a non-blocking inotify watch for opens and reads of the given file.
  explicit TFileWatch(const std::string& path) {
    fd_ = ::inotify_init1(IN_NONBLOCK);
    ::inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_ACCESS);
  }
  ~TFileWatch() { ::close(fd_); }
  // True when at least one event is queued; with IN_NONBLOCK an empty queue makes read return -1,
  // not block.
  bool Touched() {
    char buf[4096];
    return ::read(fd_, buf, sizeof buf) > 0;
  }

 private:
  int fd_ = -1;
};

// Every label of a window shows plain text, except the authors' two links.
void ExpectPlainLabels(QWidget& window) {
  // Checks every label found in the window tree; a failure names the label through its objectName.
  for (QLabel* label : window.findChildren<QLabel*>()) {
    // Only these two labels may render rich text; every other label must be plain.
    const bool link = label->objectName() == "MailLine" || label->objectName() == "SiteLine";
    EXPECT_EQ(label->textFormat(), link ? Qt::RichText : Qt::PlainText) << label->objectName().toStdString();
  }
}

TEST(HostileText, AClientNameWithMarkupIsShownLiterallyAndLoadsNothing) {
  QUELLRUN_REQUIRE_NETNS();
  TLobbyWindows s;
  ExpectPlainLabels(*s.lobby);
  ExpectPlainLabels(s.emulator);
  // A real file, unique per process, so a rich-text label that tried to load it as an image would
  // raise an inotify event.
  const std::string picture = QDir::tempPath().toStdString() + "/quellrun_hostile_" + std::to_string(::getpid()) + ".png";
  std::ofstream(picture) << "not a picture";
  TFileWatch watch(picture);
  const std::string name = "<img src=\"" + picture + "\">";
  s.lobby->show();
  const QSize labelSize = s.w().Samples1->size();
  TUdpPeer peer(kPeerPort, kPort);
  // The name sits between a two-byte header and a trailing digit.
  std::vector<std::uint8_t> datagram = {0, 3};
  datagram.insert(datagram.end(), name.begin(), name.end());
  datagram.push_back('5');
  peer.Send(datagram);
  ASSERT_TRUE(FlushLoopback());
  s.lobby->ConnectionsTimer();
  (void)s.lobby->grab();  // paint it, as the screen would
  EXPECT_EQ(s.w().Samples1->text(), QString::fromStdString("Клиент \"" + name + "\" подключился"));
  // Plain text keeps the label from growing to fit an image.
  EXPECT_EQ(s.w().Samples1->size(), labelSize);
  // No open or read of the file happened, so the markup was never interpreted.
  EXPECT_FALSE(watch.Touched());
  std::remove(picture.c_str());
}

TEST(HostileText, RemoteTextIsShownLiterallyOnOneLine) {
  TLobbyWindows s;
  s.lobby->show();
  const QSize window = s.lobby->size();
  const std::string hostile[] = {
      "<b>bold</b><img width=900 src=x>",
      std::string(240, '\xC6'),       // Ж, as long as a message can carry
      "a\x01" "b\tc\x7f" "d",         // control characters
      "bad \x98 byte",                // the byte Windows-1251 leaves unassigned
      "hi\r\n[Host] forged line",      // a line feed in a chat line
  };
  // Counter giving each case its own sender address 10.0.1.N and, through server % 8, its own
  // trailing digit from 1 to 5.
  int server = 0;
  for (const std::string& text : hostile) {
    SCOPED_TRACE(text);
    // Whatever the input holds, the displayed form must contain no line feed, carriage return or
    // tab.
    const QString shown = ShownWireQText(text);
    ASSERT_FALSE(shown.contains('\n') || shown.contains('\r') || shown.contains('\t'));
    // A server name: one row, as it came.
    const QString from = QStringLiteral("10.0.1.%1").arg(++server);
    // A server echo adds a row at the end of the servers list, holding the name and the sender
    // address.
    s.lobby->OnPush(Message(TMessageCode::server_echo, text), from);
    const QTreeWidgetItem* row = s.w().Servers->topLevelItem(s.w().Servers->topLevelItemCount() - 1);
    EXPECT_EQ(row->text(0), shown);
    EXPECT_EQ(row->text(1), from);
    // A chat line: one more line, as it came.
    const int lines = s.ChatLines().size();
    // This message code lands as one new chat line, not several.
    s.lobby->OnPush(Message(TMessageCode::i_dont_ready, text), from);
    const QStringList now = s.ChatLines();
    ASSERT_EQ(now.size(), lines + 1);
    EXPECT_EQ(now.back(), shown);
    // A client name reaching the host's status line and users list: shown as it came, or
    // refused whole when it holds control characters.
    s.lobby->OnPush(Message(TMessageCode::connect_user_ok, text + std::to_string(server % 8)), from);
    if (HasControlCharacter(FromWire(text))) {
      EXPECT_FALSE(s.w().Samples1->text().contains(shown));
    } else {
      EXPECT_EQ(s.w().Samples1->text(), "Клиент \"" + shown + "\" подключился");
      EXPECT_EQ(s.w().Users->topLevelItem(s.w().Users->topLevelItemCount() - 1)->text(0), shown);
    }
    // Clears the users list so the next case's row is checked on its own.
    s.w().Users->clear();
    (void)s.lobby->grab();
    // Painting must not have resized the window, whatever the case's length.
    EXPECT_EQ(s.lobby->size(), window);
  }
  // The users list a server sends to its joined client.
  s.w().IpEdit->setText("10.0.2.1");
  s.w().ClientName->setText("Me");
  s.lobby->JoinPage().ConnectBClick();
  // Three entries, each a name followed by a digit and a semicolon, sent from the address the join
  // recorded.
  s.lobby->OnPush(Message(TMessageCode::user_map, hostile[0] + "1;" + hostile[2] + "2;" + hostile[4] + "3;"), "10.0.2.1");
  ASSERT_EQ(s.w().ServUsers->topLevelItemCount(), 3);
  // Entries 0, 2 and 4 of the hostile list fill rows 0, 1 and 2 in order.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(s.w().ServUsers->topLevelItem(i)->text(0), ShownWireQText(hostile[i * 2]));
}

TEST(HostileText, TheErrorDialogShowsItsMessageAsPlainText) {
  // The message holds markup naming a device file; a rich-text dialog would try to load it.
  ReportError("Image '<img src=\"/dev/zero\">' not found");
  QMessageBox* box = nullptr;
  // Keeps the last visible message box among the top-level widgets, which should be the one just
  // opened.
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* b = qobject_cast<QMessageBox*>(top); b && b->isVisible()) box = b;
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->textFormat(), Qt::PlainText);
  EXPECT_EQ(box->text(), "Image '<img src=\"/dev/zero\">' not found");
  // Closing it stops it from being picked up by a later test's search.
  box->close();
}

TEST(Dispatcher, UnknownAndUnhandledCodesChangeNothing) {
  // Every send of the lobby is written down, whatever port it would go to.
  std::vector<std::string> sent;
  // A startup that always succeeds and a send hook that records messages instead of sending them.
  TMainForm::TOptions options{[] { return true; }, kPort,
                              [&](const std::string& m, const QString&) { sent.push_back(m); }};
  TLobbyWindows s(options);
  // Codes the dispatcher has no handler for, each followed by one payload byte, plus an empty
  // message below, which has no code byte at all.
  for (char code : {'\x05', '\x08', '\x09', '\x7F', '\xFF', 'Z'}) s.lobby->OnPush(std::string(1, code) + "x", "127.0.0.1");
  s.lobby->OnPush("", "127.0.0.1");
  EXPECT_TRUE(s.ChatLines().isEmpty());
  EXPECT_EQ(s.w().Servers->topLevelItemCount(), 0);
  EXPECT_TRUE(sent.empty());  // no reply, to get_free_colors (5) included
}

TEST(Emulator, ServerEchoAndChatLineReachTheDispatcher) {
  TLobbyWindows s;
  Ui::TEmulate& e = s.emulator.Widgets();
  e.Ip->setText("10.9.9.7");
  // Index 1 sends a server echo; the dispatcher then adds a server row under the typed name and
  // address.
  e.MessType->setCurrentIndex(1);
  e.Mess->setText("Duel");
  QTest::mouseClick(e.Send, Qt::LeftButton);
  ASSERT_EQ(s.w().Servers->topLevelItemCount(), 1);
  EXPECT_EQ(s.w().Servers->topLevelItem(0)->text(0), "Duel");
  EXPECT_EQ(s.w().Servers->topLevelItem(0)->text(1), "10.9.9.7");
  QTest::mouseClick(e.Send, Qt::LeftButton);
  // Echoes with a name already listed do not add a second row.
  EXPECT_EQ(s.w().Servers->topLevelItemCount(), 1);  // once per name

  // Index 12 goes through the chat handler, so the text becomes a chat line as typed.
  e.MessType->setCurrentIndex(12);
  e.Mess->setText("[Bob] hi");
  QTest::mouseClick(e.Send, Qt::LeftButton);
  EXPECT_EQ(s.ChatLines(), QStringList({"[Bob] hi"}));

  e.MessType->setCurrentIndex(-1);  // no selection: code 255, ignored
  e.Mess->setText("[Bob] again");
  QTest::mouseClick(e.Send, Qt::LeftButton);
  EXPECT_EQ(s.ChatLines(), QStringList({"[Bob] hi"}));
}

TEST(Chat, HistoryKeepsTheNewestLines) {
  TLobbyWindows s;
  // Appends 500 lines more than the history holds, so the first 500 (0 to 499) must be dropped.
  for (int i = 0; i < TChatForm::kHistoryLines + 500; ++i) s.chat.AppendLine(QString::number(i));
  QStringList lines = s.ChatLines();
  ASSERT_EQ(lines.size(), TChatForm::kHistoryLines);
  EXPECT_EQ(lines.front(), "500");
  EXPECT_EQ(lines.back(), QString::number(TChatForm::kHistoryLines + 499));
  s.chat.AppendLine("late");  // and lines received while hidden are there when shown
  // Lets queued work run so a line appended later shows up when the box is read again.
  QCoreApplication::processEvents();
  EXPECT_EQ(s.ChatLines().back(), "late");
}

TEST(HelpPage, AuthorsFirstLastTabRememberedTextsReadOnly) {
  TLobbyWindows s;
  Ui::TMainForm& w = s.w();
  QTest::mouseClick(w.Help, Qt::LeftButton);
  // The first visit to Help opens the authors tab.
  EXPECT_EQ(w.HelpControl->currentIndex(), 2);
  EXPECT_EQ(w.HelpControl->tabText(0), "Как создать игру");
  EXPECT_EQ(w.HelpControl->tabText(1), "Как подключится");
  EXPECT_EQ(w.HelpControl->tabText(2), "Авторы");
  w.HelpControl->setCurrentIndex(0);
  // Leaving Help and returning keeps the tab chosen before, rather than resetting to the authors
  // tab.
  QTest::mouseClick(w.LocalStartButton, Qt::LeftButton);
  QTest::mouseClick(w.Help, Qt::LeftButton);
  EXPECT_EQ(w.HelpControl->currentIndex(), 0);
  EXPECT_TRUE(w.HowMake->isReadOnly());
  EXPECT_TRUE(w.HowConnect->isReadOnly());
  const QStringList make = w.HowMake->toPlainText().split('\n');
  ASSERT_EQ(make.size(), 6);
  EXPECT_EQ(make[4], "4) Нажать кнопку \"Содать\"");
  const QStringList connect = w.HowConnect->toPlainText().split('\n');
  ASSERT_EQ(connect.size(), 8);
  EXPECT_EQ(connect[2], "     к которому вы желаете подключится или введите его IP в поле \"IP сервера\"");
}

TEST(HelpPage, HiddenCodeOpensTheEmulatorOnlyOnAnExactMatch) {
  TLobbyWindows s;
  Ui::TMainForm& w = s.w();
  // Near misses: extra text before, a trailing space, and a shorter string; none may open the
  // emulator.
  for (const char* text : {"a%+%", "%+% ", "%+"}) {
    w.ServerName->setText(text);
    s.lobby->HelpClick();
    EXPECT_FALSE(s.emulator.isVisible()) << text;
  }
  // An exact match in the server name field opens the emulator and also switches to the help page.
  w.ServerName->setText("%+%");
  s.lobby->HelpClick();
  EXPECT_TRUE(s.emulator.isVisible());
  EXPECT_EQ(w.SetControl->currentIndex(), 3);
  s.emulator.hide();
  w.ServerName->clear();
  // The client name field triggers it just the same when the server name is empty.
  w.ClientName->setText("%+%");
  s.lobby->HelpClick();
  EXPECT_TRUE(s.emulator.isVisible());
}

// An object whose event handling throws, as a handler without its own guard would.
class TThrowingObject : public QObject {
 public:
  // Throws only for QEvent::User; every other event goes to QObject as usual.
  bool event(QEvent* e) override {
    if (e->type() == QEvent::User) throw std::runtime_error("unguarded");
    return QObject::event(e);
  }
};

TEST(ErrorReporter, AnExceptionInAHandlerIsReportedAndTheProgramGoesOn) {
  QStringList errors;
  SetErrorSink([&](const QString& e) { errors << e; });
  QPushButton button;
  int clicks = 0;
  QObject::connect(&button, &QPushButton::clicked, [&] {
    // Guarded catches the exception and passes its message to the error sink, so the button keeps
    // working and the second click is counted too.
    Guarded([&] {
      ++clicks;
      throw std::runtime_error("bad number");
    });
  });
  QTest::mouseClick(&button, Qt::LeftButton);
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_EQ(clicks, 2);
  // The application's event delivery is the last guard, for anything a handler let through.
  TThrowingObject target;
  QEvent user(QEvent::User);
  // Nothing in the target catches this; the application's event delivery reports it as "unguarded"
  // and returns.
  QApplication::sendEvent(&target, &user);
  // Two messages from the guarded clicks, then one from the unguarded event, in that order.
  EXPECT_EQ(errors, QStringList({"bad number", "bad number", "unguarded"}));
  // Resets the sink so later reports do not write into the destroyed list.
  SetErrorSink({});
}

}  // namespace

QUELLRUN_APP_TEST_MAIN()
