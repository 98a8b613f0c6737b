// SPDX-License-Identifier: GPL-3.0-or-later
// main_form.cpp -- the lobby window: creation, pages, the network poll and the lobby's
// sends. The two lobby pages are rendered and driven in lobby_pages.cpp.
#include "app/main_form.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QMessageBox>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <cstring>

#include "app/chat_form.h"
#include "app/emulate.h"
#include "app/error_reporter.h"
#include "app/program_icon.h"
#include "app/wire_text.h"
#include "net/l_net.h"
#include "platform/qt/qt_app_events.h"
#include "ui_main_form.h"

namespace quellrun {

namespace {

// The network poll reads waiting datagrams every 50 ms.
constexpr int kPollIntervalMs = 50;
// A running host announces its game once a second.
constexpr int kIservIntervalMs = 1000;
// One poll tick stops reading after this long and leaves the rest for the next tick, so
// a flood of datagrams cannot keep the window from painting and answering input.
constexpr std::uint32_t kPollBudgetMs = 25;

}  // namespace

TMainForm::TMainForm() : TMainForm(TOptions{}) {}

TMainForm::TMainForm(TOptions options) : ui_(std::make_unique<Ui::TMainForm>()), options_(std::move(options)) {
  // Options left empty get defaults: network startup through NetStartup and a Qt clock.
  if (!options_.startup) options_.startup = [] { return NetStartup(); };
  if (!options_.clock) {
    // The form owns the default clock. A clock passed in options must outlive the form.
    own_clock_ = std::make_unique<quellrun::TQtClock>();
    options_.clock = own_clock_.get();
  }
  // The hooks send the session's messages, events and chat lines back through this form. Chat
  // lines are dropped while no chat window is set.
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
  // Both timers are made stopped. The poll starts in FormCreate only after network startup, and
  // the announce timer starts from RenderHostPage.
  connections_ = new QTimer(this);
  connections_->setInterval(kPollIntervalMs);
  iserv_ = new QTimer(this);
  iserv_->setInterval(kIservIntervalMs);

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
  // Index -1 leaves no colour and no map chosen, so CanStart sees empty text.
  ui_->ColorBox->setCurrentIndex(-1);
  ui_->Maps->setCurrentIndex(-1);

  // BindWidgets renders the session's first state, and FormCreate then lists the maps and starts
  // the network, in that order.
  SetUpColourPickers();
  BindWidgets();
  FormCreate();
}

TMainForm::~TMainForm() = default;

void TMainForm::FormCreate() {
  // The session seeds the random choices (colour and map) from the clock when made.
  go();
  // On failure the message box is shown and the poll timer never starts, so the lobby receives
  // nothing and network_started_ stays false.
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

// The pointers are not owned and may be null. Every use checks them.
void TMainForm::SetWindows(TGameForm* game, TEmulate* emulator, TChatForm* chat) {
  game_ = game;
  emulator_ = emulator;
  chat_ = chat;
}

void TMainForm::BindWidgets() {
  auto bind = [this](auto* sender, auto signal, void (TMainForm::*handler)()) {
    // The slot takes no arguments, so Qt drops the signal's own values (index, text, checked) and
    // each handler reads its widgets instead. Every handler runs inside Guarded.
    connect(sender, signal, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
  };
  bind(ui_->LocalStartButton, &QPushButton::clicked, &TMainForm::LocalStartButtonClick);
  bind(ui_->LocalConnectButton, &QPushButton::clicked, &TMainForm::LocalConnectButtonClick);
  bind(ui_->SettingsButton, &QPushButton::clicked, &TMainForm::SettingsButtonClick);
  bind(ui_->Help, &QPushButton::clicked, &TMainForm::HelpClick);
  bind(ui_->OneGameButton, &QPushButton::clicked, &TMainForm::OneGameButtonClick);
  bind(ui_->Make, &QPushButton::clicked, &TMainForm::MakeClick);
  bind(ui_->StopServButton, &QPushButton::clicked, &TMainForm::StopServButtonClick);
  bind(ui_->Start, &QPushButton::clicked, &TMainForm::StartClick);
  bind(ui_->Chat, &QPushButton::clicked, &TMainForm::ChatClick);
  bind(ui_->ClientChatB, &QPushButton::clicked, &TMainForm::ChatClick);
  bind(ui_->ConnectB, &QPushButton::clicked, &TMainForm::ConnectBClick);
  bind(ui_->DisConnectB, &QPushButton::clicked, &TMainForm::DisConnectBClick);
  bind(ui_->Default, &QPushButton::clicked, &TMainForm::DefaultClick);
  // Unlike `activated`, `currentIndexChanged` also fires when code changes the index.
  bind(ui_->Delph, &QComboBox::currentIndexChanged, &TMainForm::VideoChoicesChange);
  bind(ui_->ServerName, &QLineEdit::textChanged, &TMainForm::CanStart);
  bind(ui_->IpEdit, &QLineEdit::textChanged, &TMainForm::CanConnect);
  bind(ui_->ClientName, &QLineEdit::textChanged, &TMainForm::CanConnect);
  // `activated` fires only for the user's choices, so selecting from code raises nothing.
  bind(ui_->Maps, &QComboBox::activated, &TMainForm::MapsChange);
  bind(ui_->ColorBox, &QComboBox::activated, &TMainForm::ColorBoxChange);
  bind(ui_->SharedArena, &QCheckBox::toggled, &TMainForm::SharedArenaChange);
  bind(ui_->ClientColor, &QComboBox::activated, &TMainForm::ClientColorChange);
  // Without the custom policy the box would not emit customContextMenuRequested.
  ui_->ClientColor->setContextMenuPolicy(Qt::CustomContextMenu);
  bind(ui_->ClientColor, &QWidget::customContextMenuRequested, &TMainForm::ClientColorContextPopup);
  bind(connections_, &QTimer::timeout, &TMainForm::ConnectionsTimer);
  bind(iserv_, &QTimer::timeout, &TMainForm::IservTimer);
  ui_->Buttons->installEventFilter(this);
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

// close() leads to closeEvent, which ends the program.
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

// ---- network -----------------------------------------------------------------------------

void TMainForm::push(const std::string& message) {
  // The sent hook sees every outgoing message. Here the address is empty because no destination is
  // given.
  if (options_.sent) options_.sent(message, QString());
  NetBeginDatagram();
  NetAppend(message.data(), static_cast<std::int32_t>(message.size()));
  NetSendTo(nullptr, options_.port, false);
}

void TMainForm::puship(const std::string& message, const QString& address) {
  if (options_.sent) options_.sent(message, address);
  NetBeginDatagram();
  NetAppend(message.data(), static_cast<std::int32_t>(message.size()));
  // The converted address must stay alive while NetSendTo reads its pointer.
  const std::string to = address.toStdString();
  NetSendTo(to.c_str(), options_.port, false);
}

void TMainForm::ConnectionsTimer() {
  quellrun::TClock& clock = *options_.clock;
  const std::uint32_t started = clock.Milliseconds();
  // The buffer has one spare byte, but receives are capped at the capacity. strnlen is bounded by
  // the received length, so no terminator is needed.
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
      // The sender's address comes back as bytes and is read as Latin-1.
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
  // The flag is set first so the loop in ConnectionsTimer stops after the message being handled,
  // even inside the current tick.
  polling_stopped_ = true;
  connections_->stop();
}

void TMainForm::OnPush(const std::string& message, const QString& address) {
  // Render follows every message so the pages show whatever the session changed.
  session_->OnPush(message, address.toStdString());
  Render();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  // Key presses on Buttons go to ButtonsKeyDown, whose answer decides whether the event is
  // stopped. Every other event takes the default path.
  if (watched == ui_->Buttons && event->type() == QEvent::KeyPress) {
    bool consumed = false;
    Guarded([&] { consumed = ButtonsKeyDown(*static_cast<QKeyEvent*>(event)); });
    return consumed;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace quellrun
