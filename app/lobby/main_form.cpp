// SPDX-License-Identifier: GPL-3.0-or-later
// main_form.cpp -- the lobby window: creation, pages, the network poll, the lobby's sends and
// the launch of the game.
#include "app/lobby/main_form.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include <cstring>

#include "app/game/game_form.h"
#include "app/lobby/colour_icons.h"
#include "app/lobby/create_page.h"
#include "app/lobby/join_page.h"
#include "app/lobby/settings_page.h"
#include "app/program/error_reporter.h"
#include "app/program/program_icon.h"
#include "game/arena/computer_player.h"
#include "app/lobby/chat_form.h"
#include "app/lobby/emulate.h"
#include "net/l_net.h"
#include "platform/qt/qt_app_events.h"
#include "ui_main_form.h"

namespace quellrun {
namespace {

constexpr int kPollIntervalMs = 50;
// One poll tick stops reading after this long and leaves the rest for the next tick, so
// a flood of datagrams cannot keep the window from painting and answering input.
constexpr std::uint32_t kPollBudgetMs = 25;

}  // namespace

TMainForm::TMainForm() : TMainForm(TOptions{}) {}

TMainForm::TMainForm(TOptions options) : ui_(std::make_unique<Ui::TMainForm>()), options_(std::move(options)) {
  if (!options_.startup) options_.startup = [] { return NetStartup(); };
  if (!options_.clock) {
    own_clock_ = std::make_unique<TQtClock>();
    options_.clock = own_clock_.get();
  }
  TLobbySession::THooks hooks;
  hooks.Push = [this](const std::string& m) { push(m); };
  hooks.PushIp = [this](const std::string& m, const std::string& a) { puship(m, QString::fromStdString(a)); };
  hooks.ChatLine = [this](const std::string& line) {
    if (chat_) chat_->AppendLine(QString::fromStdString(line));
  };
  hooks.LeaveLobby = [this] { LeaveLobby(); };
  hooks.StartGame = [this](int colour, std::int32_t x, std::int32_t y, const std::string& map) {
    StartGame(colour, x, y, map);
  };
  session_ = std::make_unique<TLobbySession>(std::move(hooks));
  ui_->setupUi(this);
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint);
  setFixedSize(529, 289);
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  connections_ = new QTimer(this);
  connections_->setInterval(kPollIntervalMs);

  ui_->Users->header()->resizeSection(0, 149);
  ui_->Users->header()->resizeSection(1, 80);
  ui_->Users->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  ui_->Users->headerItem()->setTextAlignment(1, Qt::AlignCenter);
  ui_->Servers->header()->resizeSection(0, 63);
  ui_->Servers->header()->resizeSection(1, 62);
  ui_->ServUsers->header()->resizeSection(0, 228);
  ui_->ServUsers->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ui_->Buttons->header()->resizeSection(0, 70);
  ui_->Buttons->header()->resizeSection(1, 103);
  ui_->AuthorIcon->setPixmap(ProgramIcon().pixmap(33));
  ui_->MailLine->setText(QStringLiteral("E-mail: <a href=\"mailto:team@quellrun.example.org\">team@quellrun.example.org</a>"));
  ui_->SiteLine->setText(QStringLiteral("Сайт: <a href=\"https://quellrun.example.org/\">quellrun.example.org</a>"));
  ui_->ColorBox->setCurrentIndex(-1);
  ui_->Maps->setCurrentIndex(-1);

  icons_ = std::make_unique<TColourIcons>();
  icons_->SetUp(*ui_->ColorBox, *ui_->ClientColor);
  create_ = new TCreatePage(*ui_, *session_, *icons_, this);
  join_ = new TJoinPage(*ui_, *session_, *icons_, this);
  settings_ = new TSettingsPage(*ui_, this);
  BindWidgets();
  FormCreate();
}

TMainForm::~TMainForm() {
  // The pages watch the widgets and answer them with the session: they go first, while the
  // widgets, the session and the icons they use still stand. Left to the window's own end
  // they would outlive the widget table and hear the widgets' last events through it.
  delete settings_;
  delete join_;
  delete create_;
}

void TMainForm::FormCreate() {
  // The session seeds the random choices (colour and map) from the clock when made.
  create_->go();
  if (!options_.startup()) {
    QMessageBox::critical(this, QStringLiteral("Ошибка"),
                          QStringLiteral("Невозможно инициализировать сетевой протокол"));
    return;
  }
  network_started_ = true;
  // Without the port the lobby runs on without network, silently: sends and receives
  // then do nothing.
  NetOpenPort(options_.port);
  connections_->start();
}

void TMainForm::SetWindows(TGameForm* game, TEmulate* emulator, TChatForm* chat) {
  game_ = game;
  emulator_ = emulator;
  chat_ = chat;
  if (game_) game_->OnLeftArena = [this] { ReturnFromGame(); };
}

void TMainForm::BindWidgets() {
  auto bind = [this](auto* sender, auto signal, void (TMainForm::*handler)()) {
    connect(sender, signal, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
  };
  bind(ui_->LocalStartButton, &QPushButton::clicked, &TMainForm::LocalStartButtonClick);
  bind(ui_->LocalConnectButton, &QPushButton::clicked, &TMainForm::LocalConnectButtonClick);
  bind(ui_->SettingsButton, &QPushButton::clicked, &TMainForm::SettingsButtonClick);
  bind(ui_->Help, &QPushButton::clicked, &TMainForm::HelpClick);
  bind(ui_->OneGameButton, &QPushButton::clicked, &TMainForm::OneGameButtonClick);
  bind(ui_->Chat, &QPushButton::clicked, &TMainForm::ChatClick);
  bind(ui_->ClientChatB, &QPushButton::clicked, &TMainForm::ChatClick);
  bind(connections_, &QTimer::timeout, &TMainForm::ConnectionsTimer);
  Render();
}

// ---- pages ------------------------------------------------------------------------------

void TMainForm::SetPage(int index, const QString& caption) {
  ui_->SetControl->setCurrentIndex(index);
  ui_->Capt->setText(caption);
}

void TMainForm::LocalStartButtonClick() { SetPage(0, QStringLiteral("Quellrun - Создать игру")); }
void TMainForm::LocalConnectButtonClick() { SetPage(1, QStringLiteral("Quellrun - Подключится")); }
void TMainForm::SettingsButtonClick() { SetPage(2, QStringLiteral("Quellrun - Настройки")); }

void TMainForm::HelpClick() {
  const QString code = QStringLiteral("%+%");
  if ((ui_->ClientName->text() == code || ui_->ServerName->text() == code) && emulator_) {
    emulator_->show();
    emulator_->raise();
  }
  SetPage(3, QStringLiteral("Quellrun - Помощь"));
}

void TMainForm::OneGameButtonClick() { close(); }

void TMainForm::ChatClick() {
  if (!chat_) return;
  chat_->show();
  chat_->raise();
  chat_->activateWindow();
}

void TMainForm::closeEvent(QCloseEvent* e) {
  // Closing the lobby ends the program, whatever other windows are showing.
  e->accept();
  QCoreApplication::quit();
}

void TMainForm::Render() {
  create_->Render();
  join_->Render();
}

// ---- network -----------------------------------------------------------------------------

void TMainForm::push(const std::string& message) {
  if (options_.sent) options_.sent(message, QString());
  NetBeginDatagram();
  NetAppend(message.data(), static_cast<std::int32_t>(message.size()));
  NetSendTo(nullptr, options_.port, false);
}

void TMainForm::puship(const std::string& message, const QString& address) {
  if (options_.sent) options_.sent(message, address);
  NetBeginDatagram();
  NetAppend(message.data(), static_cast<std::int32_t>(message.size()));
  const std::string to = address.toStdString();
  NetSendTo(to.c_str(), options_.port, false);
}

void TMainForm::ConnectionsTimer() {
  TClock& clock = *options_.clock;
  const std::uint32_t started = clock.Milliseconds();
  std::uint8_t buffer[kLobbyReceiveCapacity + 1];
  std::string address;
  while (!polling_stopped_) {
    std::int32_t length = 0;
    std::uint16_t port = 0;
    const std::int32_t r = NetReceive(buffer, kLobbyReceiveCapacity, address, length, port);
    if (r > 0) {
      // The message ends at its first zero byte.
      const auto* text = reinterpret_cast<const char*>(buffer);
      const std::size_t n = strnlen(text, static_cast<std::size_t>(r));
      OnPush(std::string(text, n), QString::fromLatin1(address.data(), static_cast<int>(address.size())));
      if (polling_stopped_) break;  // a game started: the lobby reads no more
    } else if (!NetWaiting()) {
      break;  // nothing waiting: the tick is over
    }
    // An empty payload, an oversized datagram or a receive error carries no message: it
    // is skipped and reading goes on, so a trickle of them cannot hold the rest back.
    if (clock.Milliseconds() - started >= kPollBudgetMs) break;  // unsigned: safe across the wrap
  }
}

void TMainForm::StopPolling() {
  polling_stopped_ = true;
  connections_->stop();
}

void TMainForm::ReturnFromGame() {
  // What came while the game ran is not this lobby's business any more.
  std::uint8_t buffer[kLobbyReceiveCapacity + 1];
  std::string address;
  for (int k = 0; k < 100000 && NetWaiting(); ++k) {
    std::int32_t length = 0;
    std::uint16_t port = 0;
    NetReceive(buffer, kLobbyReceiveCapacity, address, length, port);
  }
  session_->GameLeft();
  polling_stopped_ = false;
  connections_->start();
  Render();
  show();
  raise();
  activateWindow();
}

void TMainForm::OnPush(const std::string& message, const QString& address) {
  session_->OnPush(message, address.toStdString());
  Render();
}

// ---- the launch ----------------------------------------------------------------------------

void TMainForm::LeaveLobby() {
  StopPolling();  // the lobby reads no more messages, not even the rest of this tick
  hide();
  if (!game_) return;
  if (game_set_up_) game_set_up_(*game_);
  game_->show();
}

void TMainForm::StartGame(int colour, std::int32_t x, std::int32_t y, const std::string& map) {
  if (!game_) return;
  game_->Start(colour, x, y, QString::fromStdString(map));
  StartArena(colour);
}

void TMainForm::StartArena(int colour) {
  // A host that chose the shared arena plays one with its client rows; a client plays its
  // host's when its start message invited it, and alone otherwise.
  if (session_->Lobby().ServerMode) {
    const std::optional<TLobbySession::TArenaLaunch>& launch = session_->ArenaLaunch();
    const std::vector<TPlayer> computers = session_->ComputerPlayers();
    if (!session_->SharedArenaGame() || !launch || (launch->Clients.empty() && computers.empty())) return;
    TArenaHostSetup setup;
    setup.GameId = launch->GameId;
    setup.Self = static_cast<std::uint8_t>(colour);
    setup.SelfName = session_->Lobby().ServerTitle;
    setup.PointsPerOpponent = static_cast<std::uint16_t>(session_->Host().PointsPerOpponent);
    for (const auto& [client, keys] : launch->Clients)
      setup.Clients.push_back(TArenaClientSeat{static_cast<std::uint8_t>(client.Colour), client.Name,
                                               NetDestination(client.Address), keys});
    // Each computer opponent plays at the chosen strength, its choices its own (seeded by the
    // game and its colour).
    for (const TPlayer& computer : computers) {
      const auto self = static_cast<std::uint8_t>(computer.Colour);
      setup.Computers.push_back(TArenaComputerSeat{
          self, computer.Name,
          std::make_shared<TComputerPlayer>(self, session_->Host().Strength, launch->GameId * 0x9E3779B9u + self)});
    }
    const TLobbyState& lobby = session_->Lobby();
    for (int e = 1; e <= lobby.SpawnCount; ++e) setup.Spawns.push_back(lobby.SpawnTable[static_cast<std::size_t>(e)]);
    game_->StartArenaHost(std::move(setup));
    return;
  }
  const std::optional<TArenaInvitation>& invitation = session_->Invitation();
  const std::optional<std::string> server = session_->ServerAddress();
  if (!invitation || !server) return;
  game_->StartArenaClient(static_cast<std::uint8_t>(colour), session_->ClientName(), NetDestination(*server), *invitation);
}

// ---- choices kept between runs ---------------------------------------------------------------

void TMainForm::ApplySettings(const TUserSettings& settings) {
  create_->Apply(settings);
  join_->Apply(settings);
  settings_->Apply(settings);
}

void TMainForm::ReadSettings(TUserSettings& settings) const {
  create_->Read(settings);
  join_->Read(settings);
  settings_->Read(settings);
}

void TMainForm::WatchChoices(std::function<void()> changed) {
  // Connected after the pages' own handlers, so each runs once the change is handled (a
  // random colour or map resolved, a map read).
  auto notify = [this, changed = std::move(changed)] { Guarded([&] { changed(); }); };
  for (QLineEdit* edit : {ui_->ServerName, ui_->ClientName, ui_->IpEdit}) connect(edit, &QLineEdit::textChanged, this, notify);
  for (QComboBox* box : std::initializer_list<QComboBox*>{ui_->ColorBox, ui_->ClientColor, ui_->Maps}) connect(box, &QComboBox::activated, this, notify);
  for (QComboBox* box : {ui_->MonitorSize, ui_->Delph, ui_->Strength}) connect(box, &QComboBox::currentIndexChanged, this, notify);
  for (QSpinBox* box : {ui_->Points, ui_->Computers}) connect(box, &QSpinBox::valueChanged, this, notify);
  for (QCheckBox* box : {ui_->FullScreen, ui_->HardWare, ui_->Colors256, ui_->SharedArena, ui_->SoundOn}) connect(box, &QCheckBox::toggled, this, notify);
  connect(ui_->Volume, &QSlider::valueChanged, this, notify);
  connect(ui_->Buttons, &QTreeWidget::itemChanged, this, notify);
}

}  // namespace quellrun
