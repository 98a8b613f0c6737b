// SPDX-License-Identifier: GPL-3.0-or-later
// game_form.h -- the full-screen game window's Qt shell: it owns the Qt platform services
// and one game-window object, and forwards show, paint, resize, keys and close to it.
// Closing it ends the program.
#pragma once
#include <QString>
#include <QTimer>

#include <functional>

#include <cstdint>
#include <memory>
#include <string>

#include "game/arena/arena_client.h"
#include "game/arena/arena_host.h"
#include "game/play/game_window.h"
#include "engine/sound/game_sound.h"
#include "net/datagram_socket.h"
#include "platform/qt/dx_form.h"
#include "platform/qt/qt_app_events.h"
#include "platform/qt/qt_cursor.h"
#include "platform/qt/qt_input.h"
#include "platform/qt/qt_presenter.h"
#include "platform/qt/qt_text_painter.h"
#include "platform/sdl/sdl_sound_device.h"

namespace quellrun {

class TArenaSocketLink;

class TGameForm : public quellrun::TDXForm {
  Q_OBJECT
 public:
  // The window is made hidden, with its stored layout read; its frame timer ticks from
  // now on. `settings` and `presentation` are the choices of a settings page.
  explicit TGameForm(QWidget* lobby, const quellrun::TGameSettings& settings = {},
                     const quellrun::TQtPresenter::TOptions& presentation = {});
  ~TGameForm() override;

  // Choices made after creation, before the window is first shown (its display starts
  // then): the display mode and the key assignments over the stored layout's, and how
  // frames reach the screen. Windowed, the window has a normal frame and the mode's size as
  // its client area, centred on the lobby's screen; full screen, it is frameless and covers
  // that screen once shown.
  void Configure(const quellrun::TGameSettings& settings, const quellrun::TQtPresenter::TOptions& presentation);
  // The player's sound choice: on or off, the volume 0..100. The output opens on first use
  // when sound is on; a machine without one plays silently.
  void SetSound(bool enabled, int volume);
  const quellrun::TGameSound& Sound() const { return sound_; }
  const quellrun::TSdlSoundDevice& SoundDevice() const { return sound_device_; }
  // The key assignments the stored layout holds.
  const quellrun::TKeyAssigns& StoredKeys() const { return stored_keys_; }

  // Starts the game on map `map_name` (a file in maps/) with the player's colour index and
  // start position in pixels.
  void Start(std::int32_t colour, std::int32_t x, std::int32_t y, const QString& map_name);

  quellrun::TGameWindow& Game() { return *game_; }

  // A shared-arena game is left (Escape, Alt+F4, closing the window, or the host ending it):
  // the others are told, the window hides and makes its game afresh for the next start, and
  // this is told. Leaving any other game ends the program, as closing the lobby does.
  std::function<void()> OnLeftArena;

  // Plays the started game in a shared arena (see TGameWindow::StartArena), its datagrams
  // on the program's UDP port 21667: as its host, or as a client invited by its host's start
  // message. When that port cannot be opened the game is played alone, and a line on the
  // screen says so.
  void StartArenaHost(quellrun::TArenaHostSetup setup);
  void StartArenaClient(std::uint8_t self, const std::string& selfName, std::uint32_t hostAddress,
                        const quellrun::TArenaInvitation& invitation);
  // What is sent in the arena is held back this long (for trying a slow network).
  void SetArenaDelay(const quellrun::TSendDelay& delay) { arena_delay_ = delay; }
  // The arena keeps the time of every event, for measuring (off unless asked for).
  void KeepArenaEventTimes(bool keep) { arena_times_ = keep; }
  // The record of every game played in this window, the one under way last, as each game's
  // sprite tree held it (the arena's players,
  // every trail segment, the explosions), for a game log.
  std::string GameRecord();
  quellrun::TQtPresenter& Presenter() { return presenter_; }
  // The window's stored components.
  quellrun::TDXDraw& DXDraw() { return game_->DXDraw; }
  quellrun::TDXInput& DxInput() { return game_->DxInput; }
  quellrun::TDXImageList& Main() { return game_->Main; }
  quellrun::TDXImageList& Wall() { return game_->Wall; }

 protected:
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  // Leaves the shared arena's game (see OnLeftArena).
  void LeaveArena();
  // A fresh game window object, its stored layout read: nothing of a game played before.
  void MakeGame();

  // The idle slot with every handler run under Guarded: an error in a tick is reported and
  // the next idle pass ticks again.
  class TGuardedIdleHook : public quellrun::TIdleHook {
   public:
    explicit TGuardedIdleHook(quellrun::TIdleHook& inner) : inner_(inner) {}
    void SetIdleHandler(const void* owner, THandler handler) override;
    void ClearIdleHandler(const void* owner) override { inner_.ClearIdleHandler(owner); }

   private:
    quellrun::TIdleHook& inner_;
  };

  void ForwardGeometry();
  // The game's output: 256-frame buffers (5.3 ms at 48 kHz), so that an event is heard about
  // 8 to 16 ms after it happens on a sound server that holds one to two buffers.
  static quellrun::TGameSoundOptions SoundOptions() {
    quellrun::TGameSoundOptions options;
    options.Wanted.BufferFrames = 256;
    return options;
  }
  // A few times a second: the sound's output opened or reopened, and the engine hum ended
  // when the frame loop has stopped (a game in the background, a game left).
  void PollSound();
  void PlaceWindow(const quellrun::TQtPresenter::TOptions& presentation);

  QWidget* lobby_;
  quellrun::TQtFormComponent form_{this};
  quellrun::TQtClock clock_;
  quellrun::TQtIdleHook idle_;
  TGuardedIdleHook guarded_idle_{idle_};
  quellrun::TQtActivation activation_;
  quellrun::TQtInputPlatform input_platform_;
  quellrun::TQtCursor cursor_{this};
  quellrun::TQtPresenter presenter_;
  quellrun::TQtTextPainter text_;
  // Declared before the game, which tells it what happens.
  quellrun::TSdlSoundDevice sound_device_;
  quellrun::TGameSound sound_{sound_device_, SoundOptions()};
  QTimer* sound_poll_ = nullptr;
  std::uint64_t ticks_heard_ = 0;  // the game's ticks at the last poll
  // Declared before the game: the arena in the game speaks through it until the end.
  std::unique_ptr<TArenaSocketLink> arena_link_;
  quellrun::TSendDelay arena_delay_;
  bool arena_times_ = false;
  std::unique_ptr<quellrun::TGameWindow> game_;
  quellrun::TKeyAssigns stored_keys_{};
  std::string played_;  // the records of the games left before this one
};

}  // namespace quellrun
