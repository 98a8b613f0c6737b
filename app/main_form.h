// main_form.h -- the lobby window: pages, the 50 ms network poll, the dispatcher of lobby
// messages, the host and client sides of a game, and the lobby state they share.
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
#include <random>
#include <string>
#include <vector>

#include "app/lobby_protocol.h"
#include "game/map_facts.h"

using quellrun::TSpawnPoint;

class QKeyEvent;
class QPainter;
class QTimer;
class QTreeWidget;
class TChatForm;
class TEmulate;
class TGameForm;
namespace Ui { class TMainForm; }

// The lobby's shared values; all start zero, false or empty.
struct TLobbyState {
  bool ServerMode = false;
  QString ServerTitle;
  QString MapName;
  std::int32_t SpawnX = 0;
  std::int32_t SpawnY = 0;
  // Entries 1 to 8 hold spawn points; entry 0 stands for "no entry taken yet" and holds (0, 0).
  std::array<TSpawnPoint, quellrun::kSpawnTableSize> SpawnTable{};
  std::uint8_t SpawnCount = 0;
  std::uint8_t SpawnIndex = 0;
  QString TakenColours;
  bool ColourPicked = false;
};

class TMainForm : public QWidget {
  Q_OBJECT
 public:
  struct TOptions {
    std::function<bool()> startup;          // starts the datagram layer; NetStartup by default
    std::uint16_t port = LobbyPort;         // the lobby's UDP port
    // Told of every message the lobby sends (address empty for a broadcast); for tests.
    std::function<void(const std::string& message, const QString& address)> sent = {};
  };

  TMainForm();
  explicit TMainForm(TOptions options);
  ~TMainForm() override;

  // False when the datagram layer could not be started: the program must end at once.
  bool NetworkStarted() const { return network_started_; }
  // The windows created after the lobby.
  void SetWindows(TGameForm* game, TEmulate* emulator, TChatForm* chat);

  Ui::TMainForm& Widgets() { return *ui_; }
  TLobbyState& Lobby() { return lobby_; }
  QTimer& Connections() { return *connections_; }
  QTimer& Iserv() { return *iserv_; }
  TChatForm* ChatWindow() const { return chat_; }
  TGameForm* GameWindow() const { return game_; }
  // Reseeds the lobby's random choices (colour and map), for repeatable tests.
  void SeedRandom(std::uint32_t seed) { random_.seed(seed); }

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
  void AttachServersClick(bool attached);

  // Settings page.
  void DefaultClick();

  // Colour pickers: draw item `index` of `ColorBox` / `ClientColor` into `rect`.
  void ColorBoxDrawItem(QPainter& painter, int index, const QRect& rect, QStyle::State state);
  void ClientColorDrawItem(QPainter& painter, int index, const QRect& rect, QStyle::State state);
  // The image list `Colors`: icons 0 to 7 the colours, 8 the random ball, 9 a spare.
  const std::vector<QPixmap>& Colors() const { return colors_; }
  // The most rows the `Servers` list holds; further announced names are not listed.
  static constexpr int kMaxServers = 256;

  // Chat buttons.
  void ChatClick();

 protected:
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormCreate();
  void BindWidgets();
  void SetPage(int index, const QString& caption);
  int RandomIndex(int count);  // uniform in 0 .. count - 1

  // Handlers of the dispatcher, by message code. Payloads are wire bytes.
  void OnUserEcho(const std::string& payload, const QString& from);
  void OnServerEcho(const std::string& payload, const QString& from);
  void OnConnectUser(const std::string& payload, const QString& from);
  void OnConnectUserOk(const std::string& payload, const QString& from);
  void OnYouConnected(const std::string& payload, const QString& from);
  void OnDisconnectUser(const std::string& payload, const QString& from);
  void OnDisconnectServer(const std::string& payload, const QString& from);
  void OnUserMap(const std::string& payload, const QString& from);
  void OnIReady(const std::string& payload, const QString& from);
  void OnChatLine(const std::string& payload, const QString& from);
  void OnGameStart(const std::string& payload, const QString& from);
  void OnRefusal(TMessageCode code, const std::string& payload, const QString& from);

  // Settings page: a key pressed on the key list. True when the key was consumed.
  bool ButtonsKeyDown(const QKeyEvent& event);
  // Colour pickers.
  void SetUpColourPickers();
  // Name edits refuse ";", which the users list cannot carry.
  void SetUpNameEdits();

  // Host side: a row of `Users` (caption, colour icon, address sub-item).
  void AddUserRow(const QString& caption, int colour, const QString& address);
  // The colour digits of the rows of `Users`, in order.
  std::string TakenColourDigits() const;
  // The spawn point sent to clients: the entry the host took, or (0, 0) when it took none
  // among the filled entries.
  TSpawnPoint SpawnForClients() const;
  // Client side: true when `from` is the address in `IpEdit` and a join is under way.
  bool FromOwnServer(const QString& from) const;
  // Client side: refills `ClientColor` with the colours whose digits `taken` lacks.
  void FillClientColours(const std::string& taken);
  // The widgets of the join page as while joined (all but disconnect disabled).
  void ShowJoinUnderWay();

  std::unique_ptr<Ui::TMainForm> ui_;
  TOptions options_;
  TLobbyState lobby_;
  QTimer* connections_ = nullptr;
  QTimer* iserv_ = nullptr;
  TGameForm* game_ = nullptr;
  TEmulate* emulator_ = nullptr;
  TChatForm* chat_ = nullptr;
  bool network_started_ = false;
  bool polling_stopped_ = false;
  std::mt19937 random_;
  QMetaObject::Connection servers_click_;
  std::vector<QPixmap> colors_;
};
