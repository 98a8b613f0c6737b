// SPDX-License-Identifier: GPL-3.0-or-later
// main_form.h -- the lobby window: pages, the 50 ms network poll, and the two lobby pages
// rendered from the lobby session (lobby_session.h), which holds the lobby's rules.
#pragma once
#include <QMetaObject>
#include <QPixmap>
#include <QString>
#include <QStyle>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/lobby_protocol.h"
#include "lobby/lobby_session.h"
#include "app/user_settings.h"
#include "engine/platform/app_events.h"

class QKeyEvent;
class QPainter;
class QTimer;
class QTreeWidget;

namespace Ui { class TMainForm; }

namespace quellrun {
class TChatForm;
class TEmulate;
class TGameForm;

class TMainForm : public QWidget {
  Q_OBJECT
 public:
  struct TOptions {
    std::function<bool()> startup;          // starts the datagram layer; NetStartup by default
    std::uint16_t port = LobbyPort;         // the lobby's UDP port
    // Told of every message the lobby sends (address empty for a broadcast); for tests.
    std::function<void(const std::string& message, const QString& address)> sent = {};
    // The clock that bounds one poll tick's reading; the monotonic clock by default.
    quellrun::TClock* clock = nullptr;
  };

  TMainForm();
  explicit TMainForm(TOptions options);
  ~TMainForm() override;

  // False when the datagram layer could not be started: the program must end at once.
  bool NetworkStarted() const { return network_started_; }
  // The windows created after the lobby.
  void SetWindows(TGameForm* game, TEmulate* emulator, TChatForm* chat);

  Ui::TMainForm& Widgets() { return *ui_; }
  TLobbyState& Lobby() { return session_->Lobby(); }
  TLobbySession& Session() { return *session_; }
  QTimer& Connections() { return *connections_; }
  QTimer& Iserv() { return *iserv_; }
  TChatForm* ChatWindow() const { return chat_; }
  TGameForm* GameWindow() const { return game_; }
  // Reseeds the lobby's random choices (colour and map), for repeatable tests.
  void SeedRandom(std::uint32_t seed) { session_->SeedRandom(seed); }

  // Lobby verbs: broadcast a message, send one to an address, dispatch a received one.
  // Messages are wire bytes (Windows-1251).
  void push(const std::string& message);
  void puship(const std::string& message, const QString& address);
  void OnPush(const std::string& message, const QString& address);

  // The map list, and a pick in it.
  void go();
  void MapsChange();

  // Enabling rules.
  void CanStart();
  void CanConnect();

  // Page navigation.
  void LocalStartButtonClick();
  void LocalConnectButtonClick();
  void SettingsButtonClick();
  void HelpClick();
  void OneGameButtonClick();

  // The poll, run every 50 ms while `Connections` is enabled.
  void ConnectionsTimer();
  // Stops the poll for good (a game starts): no further message is read, not even the
  // rest of the current tick.
  void StopPolling();

  // Colour boxes changed by the user.
  void ColorBoxChange();
  // The "Общая арена" box changed by the user.
  void SharedArenaChange();
  // After the launch: the game's shared arena, when there is one to play.
  void StartArena(int colour);
  void ClientColorChange();

  // Host side.
  void MakeClick();
  void IservTimer();
  void StopServButtonClick();
  void StartClick();
  void Pushmap();

  // Client side.
  void ServersClick();
  void ConnectBClick();
  void DisConnectBClick();
  void ClientColorContextPopup();

  // Settings page.
  void DefaultClick();
  // The video tab's status line follows its choices.
  void VideoChoicesChange();

  // The player's choices kept between runs: shown in the widgets (names, address, colours,
  // map, keys, video), read back from them, and `changed` told after each change the user
  // makes to one of them (after the lobby has handled it).
  void ApplySettings(const TUserSettings& settings);
  void ReadSettings(TUserSettings& settings) const;
  void WatchChoices(std::function<void()> changed);
  // True when the map list offers the map file `name`.
  bool ListsMap(const std::string& name) const;

  // Colour pickers: draw item `index` of `ColorBox` / `ClientColor` into `rect`.
  void ColorBoxDrawItem(QPainter& painter, int index, const QRect& rect, QStyle::State state);
  void ClientColorDrawItem(QPainter& painter, int index, const QRect& rect, QStyle::State state);
  // The image list `Colors`: icons 0 to 7 the colours, 8 the random ball, 9 a spare.
  const std::vector<QPixmap>& Colors() const { return colors_; }
  // The most rows the `Servers` list holds; further announced names are not listed.
  static constexpr int kMaxServers = static_cast<int>(TLobbySession::kMaxServers);

  // Shows the session's two pages in the widgets (after the session changed).
  void Render();

  // Chat buttons.
  void ChatClick();

 protected:
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormCreate();
  void BindWidgets();
  void SetPage(int index, const QString& caption);

  void RenderHostPage();
  void RenderJoinPage();
  // The launch, as the session asks for it.
  void LeaveLobby();
  void StartGame(int colour, std::int32_t x, std::int32_t y, const std::string& map);
  // Feeds the join page's edits to the session.
  void JoinFieldsChanged();

  // Settings page: a key pressed on the key list. True when the key was consumed.
  bool ButtonsKeyDown(const QKeyEvent& event);
  // Colour pickers.
  void SetUpColourPickers();
  // Name edits refuse ";", which the users list cannot carry.
  void SetUpNameEdits();

  // Reads the map selected in `Maps`: its preview and spawn points. Raises the reader's
  // error when the map cannot be read, before anything changes.
  void ReadChosenMap();

  std::unique_ptr<Ui::TMainForm> ui_;
  TOptions options_;
  std::unique_ptr<quellrun::TClock> own_clock_;  // when the options bring none
  std::unique_ptr<TLobbySession> session_;
  QTimer* connections_ = nullptr;
  QTimer* iserv_ = nullptr;
  TGameForm* game_ = nullptr;
  TEmulate* emulator_ = nullptr;
  TChatForm* chat_ = nullptr;
  bool network_started_ = false;
  bool polling_stopped_ = false;
  QMetaObject::Connection servers_click_;
  bool servers_clickable_ = false;
  // What the lists show now, so a render touches them only when the session changed them.
  std::vector<TPlayer> shown_users_;
  TUserRows shown_serv_users_;
  std::vector<int> shown_colour_items_;
  std::vector<QPixmap> colors_;
  std::string read_map_;  // the map last read whole, the one a game is created on
};

}  // namespace quellrun
