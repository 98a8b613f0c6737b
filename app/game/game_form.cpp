// SPDX-License-Identifier: GPL-3.0-or-later
// game_form.cpp -- the game window's shell: Qt events into the game-window object, every
// call guarded so that an error is reported and the program goes on.
#include "app/game/game_form.h"

#include <QCloseEvent>
#include <QFile>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <algorithm>

#include "app/game/arena_socket_link.h"
#include "app/program/error_reporter.h"
#include "assets/embedded_assets.h"


namespace quellrun {

void TGameForm::TGuardedIdleHook::SetIdleHandler(const void* owner, THandler handler) {
  inner_.SetIdleHandler(owner, [handler = std::move(handler)] {
    bool done = false;
    Guarded([&] { done = handler(); });
    return done;
  });
}

TGameForm::TGameForm(QWidget* lobby, const TGameSettings& settings, const TQtPresenter::TOptions& presentation)
    : TDXForm(nullptr),
      lobby_(lobby),
      presenter_(this, [lobby] { return lobby != nullptr ? lobby->screen() : nullptr; }, presentation) {
  setWindowTitle(QStringLiteral("Quellrun"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  presenter_.OnRepaint = [this] { Guarded([&] { game_->Paint(); }); };
  sound_poll_ = new QTimer(this);
  connect(sound_poll_, &QTimer::timeout, this, [this] { PollSound(); });
  sound_poll_->start(100);
  MakeGame();
  Configure(TGameSettings{settings.Mode, settings.Keys}, presentation);
}

void TGameForm::MakeGame() {
  game_.reset();  // stops its display while the views still exist
  arena_link_.reset();
  game_ = std::make_unique<TGameWindow>(
      form_, TGameServices{presenter_, input_platform_, clock_, guarded_idle_, activation_, cursor_, &text_, &sound_});
  ticks_heard_ = 0;
  Guarded([&] { game_->LoadStoredLayout(assets::Find); });
  // The keys as the layout stores them, kept before any choice is laid over them.
  stored_keys_ = game_->DxInput.Keyboard().Assigns;
  // The host ended the arena's game: left as if the player had, once this frame is over.
  game_->OnArenaClosed = [this] { QTimer::singleShot(0, this, [this] { Guarded([&] { LeaveArena(); }); }); };
}

void TGameForm::SetSound(bool enabled, int volume) { sound_.SetChoice(enabled, volume); }

void TGameForm::PollSound() {
  // The output is first opened for a game, not while the lobby is all there is.
  if (isVisible() || sound_.State() != TGameSound::TState::Closed) sound_.Poll();
  const std::uint64_t ticks = game_->Ticks();
  if (ticks == ticks_heard_) sound_.Driving(false, 0);
  ticks_heard_ = ticks;
}

void TGameForm::LeaveArena() {
  if (game_->Arena() == nullptr) return;
  game_->Arena()->Leave();
  sound_.Driving(false, 0);
  played_ += game_->Record();
  hide();
  MakeGame();
  if (OnLeftArena) OnLeftArena();
}

void TGameForm::Configure(const TGameSettings& settings, const TQtPresenter::TOptions& presentation) {
  if (settings.Mode) {
    TDXDrawDisplay& display = game_->DXDraw.Display();
    display.SetWidth(settings.Mode->Width);
    display.SetHeight(settings.Mode->Height);
    display.SetBitCount(settings.Mode->BitCount);
  }
  if (settings.Keys) game_->DxInput.Keyboard().Assigns = *settings.Keys;
  // An explosion at the side of the view is heard at the side.
  sound_.SetViewHalfWidth(game_->DXDraw.Display().Width() / 2.0);
  presenter_.SetOptions(presentation);
  PlaceWindow(presentation);
}

void TGameForm::PlaceWindow(const TQtPresenter::TOptions& presentation) {
  // A full-screen game: no frame, black wherever no frame is shown; the presenter makes it
  // cover the screen when the display starts.
  setWindowFlag(Qt::FramelessWindowHint, !presentation.Windowed);
  if (!presentation.Windowed) return;
  setWindowState(windowState() & ~Qt::WindowFullScreen);
  // A window of the mode's size in the middle of the lobby's screen, its top-left corner on
  // the screen's free area even when the window is larger than that.
  const TDXDrawDisplay& display = game_->DXDraw.Display();
  const QSize size(display.Width(), display.Height());
  QScreen* screen = lobby_ != nullptr ? lobby_->screen() : nullptr;
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  QRect place(QPoint(0, 0), size);
  if (screen != nullptr) {
    const QRect free = screen->availableGeometry();
    place.moveCenter(free.center());
    place.moveTopLeft(QPoint(std::max(place.left(), free.left()), std::max(place.top(), free.top())));
  }
  setGeometry(place);
}

TGameForm::~TGameForm() {
  presenter_.OnRepaint = nullptr;
  game_.reset();  // stops the display while the views still exist
}

void TGameForm::Start(std::int32_t colour, std::int32_t x, std::int32_t y, const QString& map_name) {
  // The file name as the lobby listed it from the file system.
  const std::string file = QFile::encodeName(map_name).toStdString();
  Guarded([&] { game_->Start(colour, x, y, file); });
}

namespace {

// The arena cannot be played: its port could not be opened.
std::string ArenaPortNotice() {
  return "Общая арена недоступна: не удалось открыть порт UDP " + std::to_string(kArenaPort);
}

}  // namespace

void TGameForm::StartArenaHost(TArenaHostSetup setup) {
  Guarded([&] {
    std::vector<std::uint32_t> peers;
    for (const TArenaClientSeat& seat : setup.Clients) peers.push_back(seat.Address);
    if (!peers.empty()) {
      auto link = std::make_unique<TArenaSocketLink>(peers, arena_delay_);
      if (!link->Opened()) {
        game_->SetNotice(ArenaPortNotice());
        return;
      }
      arena_link_ = std::move(link);
    } else {
      arena_link_ = std::make_unique<TArenaSocketLink>(peers, arena_delay_);  // computer players only
    }
    auto side = std::make_unique<TArenaHost>(std::move(setup), game_->ArenaWorld(), clock_.Milliseconds());
    game_->StartArena(std::move(side), *arena_link_, TArenaPlayOptions{arena_times_});
  });
}

void TGameForm::StartArenaClient(std::uint8_t self, const std::string& selfName, std::uint32_t hostAddress,
                                 const TArenaInvitation& invitation) {
  Guarded([&] {
    auto link = std::make_unique<TArenaSocketLink>(std::vector<std::uint32_t>{hostAddress}, arena_delay_);
    if (!link->Opened()) {
      game_->SetNotice(ArenaPortNotice());
      return;
    }
    arena_link_ = std::move(link);
    auto side = std::make_unique<TArenaClient>(self, selfName, hostAddress, invitation, game_->ArenaWorld(), clock_.Milliseconds());
    game_->StartArena(std::move(side), *arena_link_, TArenaPlayOptions{arena_times_});
  });
}

std::string TGameForm::GameRecord() {
  // A game whose window was only ever made holds nothing worth writing after others.
  const std::string current = game_->Record();
  if (!played_.empty() && game_->Arena() == nullptr && current == kRecordHeading) return played_;
  return played_ + current;
}

void TGameForm::showEvent(QShowEvent* e) {
  TDXForm::showEvent(e);
  ForwardGeometry();
  Guarded([&] { game_->Shown(); });
}

void TGameForm::ForwardGeometry() {
  const QPoint origin = mapToGlobal(QPoint(0, 0));
  Guarded([&] { game_->Resized(Bounds(origin.x(), origin.y(), width(), height())); });
}

void TGameForm::resizeEvent(QResizeEvent* e) {
  TDXForm::resizeEvent(e);
  ForwardGeometry();
}

void TGameForm::moveEvent(QMoveEvent* e) {
  TDXForm::moveEvent(e);
  ForwardGeometry();
}

void TGameForm::paintEvent(QPaintEvent*) {
  // Only seen before the display has a view of its own (which covers the window).
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
}

void TGameForm::keyPressEvent(QKeyEvent* e) {
  // A full-screen game closes on Escape, and on Alt+F4 where no window manager does it.
  if (e->key() == Qt::Key_Escape || (e->key() == Qt::Key_F4 && (e->modifiers() & Qt::AltModifier))) {
    close();
    return;
  }
  // After a match the host starts another with the players still in the game.
  if (e->key() == Qt::Key_Space && !e->isAutoRepeat() && game_->Arena() != nullptr) game_->Arena()->StartAnotherMatch();
  TDXForm::keyPressEvent(e);
}

void TGameForm::closeEvent(QCloseEvent* e) {
  e->accept();
  if (game_->Arena() != nullptr) {
    LeaveArena();  // back to the lobby
    return;
  }
  if (lobby_) lobby_->close();
}

}  // namespace quellrun
