// SPDX-License-Identifier: GPL-3.0-or-later
// main_form.h -- the lobby window: its pages and their navigation, the 50 ms network poll and
// the lobby's sends, and the launch of the game. Each page is an object of its own, shown
// from the lobby session (lobby/lobby_session.h), which holds the lobby's rules.
#pragma once
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/settings/user_settings.h"
#include "engine/platform/app_events.h"
#include "lobby/lobby_session.h"

class QTimer;
namespace Ui { class TMainForm; }

namespace quellrun {

class TChatForm;
class TColourIcons;
class TCreatePage;
class TEmulate;
class TGameForm;
class TJoinPage;
class TSettingsPage;

class TMainForm : public QWidget {
  Q_OBJECT
 public:
  struct TOptions {
    std::function<bool()> startup;          // starts the datagram layer; NetStartup by default
    std::uint16_t port = LobbyPort;         // the lobby's UDP port
    // Told of every message the lobby sends (address empty for a broadcast); for tests.
    std::function<void(const std::string& message, const QString& address)> sent = {};
    // The clock that bounds one poll tick's reading; the monotonic clock by default.
    TClock* clock = nullptr;
  };

  TMainForm();
  explicit TMainForm(TOptions options);
  ~TMainForm() override;

  // False when the datagram layer could not be started: the program must end at once.
  bool NetworkStarted() const { return network_started_; }
  // The windows created after the lobby.
  void SetWindows(TGameForm* game, TEmulate* emulator, TChatForm* chat);
  // How the game window is set up from the player's kept choices when a game starts.
  void SetGameSetUp(std::function<void(TGameForm&)> setUp) { game_set_up_ = std::move(setUp); }

  Ui::TMainForm& Widgets() { return *ui_; }
  TLobbyState& Lobby() { return session_->Lobby(); }
  TLobbySession& Session() { return *session_; }
  TCreatePage& CreatePage() { return *create_; }
  TJoinPage& JoinPage() { return *join_; }
  TSettingsPage& SettingsPage() { return *settings_; }
  const TColourIcons& Icons() const { return *icons_; }
  QTimer& Connections() { return *connections_; }
  TGameForm* GameWindow() const { return game_; }
  // Reseeds the lobby's random choices (colour and map), for repeatable tests.
  void SeedRandom(std::uint32_t seed) { session_->SeedRandom(seed); }

  // Lobby verbs: broadcast a message, send one to an address, dispatch a received one.
  // Messages are wire bytes (Windows-1251).
  void push(const std::string& message);
  void puship(const std::string& message, const QString& address);
  void OnPush(const std::string& message, const QString& address);

  // Page navigation.
  void LocalStartButtonClick();
  void LocalConnectButtonClick();
  void SettingsButtonClick();
  void HelpClick();
  void OneGameButtonClick();
  void ChatClick();

  // The poll, run every 50 ms while `Connections` is enabled.
  void ConnectionsTimer();
  // Stops the poll (a game starts): no further message is read, not even the rest of the
  // current tick.
  void StopPolling();
  // Back from a shared arena's game: the lobby shows again, still hosting or still joined,
  // and polls again; what reached its port during the game is dropped unread, so nothing
  // starts by itself.
  void ReturnFromGame();

  // The player's choices kept between runs: shown on the pages (names, address, colours,
  // map, keys, video), read back from them, and `changed` told after each change the user
  // makes to one of them (after the lobby has handled it).
  void ApplySettings(const TUserSettings& settings);
  void ReadSettings(TUserSettings& settings) const;
  void WatchChoices(std::function<void()> changed);

  // The most rows the `Servers` list holds; further announced names are not listed.
  static constexpr int kMaxServers = static_cast<int>(TLobbySession::kMaxServers);

  // Shows the session on both lobby pages (after the session changed).
  void Render();

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  void FormCreate();
  void BindWidgets();
  void SetPage(int index, const QString& caption);

  // The launch, as the session asks for it.
  void LeaveLobby();
  void StartGame(int colour, std::int32_t x, std::int32_t y, const std::string& map);
  // After the launch: the game's shared arena, when there is one to play.
  void StartArena(int colour);

  std::unique_ptr<Ui::TMainForm> ui_;
  TOptions options_;
  std::unique_ptr<TClock> own_clock_;  // when the options bring none
  std::unique_ptr<TLobbySession> session_;
  std::unique_ptr<TColourIcons> icons_;
  TCreatePage* create_ = nullptr;  // owned as child objects
  TJoinPage* join_ = nullptr;
  TSettingsPage* settings_ = nullptr;
  QTimer* connections_ = nullptr;
  TGameForm* game_ = nullptr;
  TEmulate* emulator_ = nullptr;
  TChatForm* chat_ = nullptr;
  std::function<void(TGameForm&)> game_set_up_;
  bool network_started_ = false;
  bool polling_stopped_ = false;
};

}  // namespace quellrun
