// SPDX-License-Identifier: GPL-3.0-or-later
// game_window.h -- the game window's logic, free of any window system: its components (the
// display, the image lists Main and Wall, the input, the sprite engine and the frame timer),
// the view, the level's start (Start, setme), the frame handler DXTimer1Timer and the window
// events the shell forwards.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/platform/app_events.h"
#include "engine/core/component.h"
#include "engine/platform/cursor_source.h"
#include "engine/display/dx_draw.h"
#include "engine/input/dx_input.h"
#include "engine/sprites/dx_sprite.h"
#include "engine/timer/dx_timer.h"
#include "engine/picture/image_list.h"
#include "game/layout/game_form_layout.h"
#include "engine/platform/text_painter.h"
#include "game/arena/arena_play.h"
#include "game/play/game_sprites.h"

namespace quellrun {

// What the game window needs of the platform. Every service outlives the window object.
struct TGameServices {
  TDXDrawPresenter& Presenter;
  TInputPlatform& Input;
  TClock& Clock;
  TIdleHook& Idle;
  TActivationSource& Activation;
  TCursorSource& Cursor;
  // Draws text over the frame (the shared arena's overlay); none: no overlay is drawn.
  TTextPainter* Text = nullptr;
  // Hears the game: the local vehicle driving and turning, explosions, the arena's countdown
  // and results; none: the game is silent.
  TSoundEvents* Sound = nullptr;
};

// Choices made before the window is built (a settings page); an empty field keeps the
// stored layout's value.
struct TGameSettings {
  std::optional<TDisplayMode> Mode;  // the display mode: size and bits per pixel
  std::optional<TKeyAssigns> Keys;   // the key assignments of the input states
};

class TGameWindow {
 public:
  // Makes the components under `form` (the window's form component). The frame timer is
  // set up as the window keeps it (ActiveOnly, Interval 0, DXTimer1Timer on each tick) but
  // starts only when loading ends (LoadStoredLayout).
  TGameWindow(TComponent& form, const TGameServices& services);
  ~TGameWindow();
  TGameWindow(const TGameWindow&) = delete;
  TGameWindow& operator=(const TGameWindow&) = delete;

  // Reads the built-in stored layout (display settings, keys, pictures) through `find`,
  // then applies `settings`, binds the sprite engine to the display, and ends loading: the
  // frame timer starts ticking, also when the layout could not be read (whose error is
  // then passed on).
  void LoadStoredLayout(const TDataFileFinder& find, const TGameSettings& settings = {});

  // The window was shown. The first call starts the display (once; a failure is passed on
  // and no later call retries, leaving the window black and the frame loop idle).
  void Shown();
  // The window's client area, in screen pixels (its size is the output the frame is scaled
  // to and the cursor is read on). Without full screen, the display's control follows it.
  void Resized(const TRect& clientOnScreen);
  // The window system asks for the picture again: the last frame is presented again.
  void Paint();

  // Builds the level: every wall character of the map file `mapFileName` (a plain file name
  // inside the maps folder) becomes a wall (setme), in file order, then the local vehicle in
  // `colour` at (x, y) pixels, heading 0. A name that is not a plain file name is refused
  // unopened (EMapError); a file that cannot be opened or read raises EInOutError, keeping
  // the walls made before and making no vehicle. Nothing is cleared first.
  void Start(std::int32_t colour, std::int32_t x, std::int32_t y, const std::string& mapFileName);
  // The wall of map cell (column, row) with picture number `value` (1..32) of Wall.
  void setme(std::int32_t column, std::int32_t row, int value);
  // The vehicle Start made, until it is freed.
  TGero* LocalVehicle() const { return Field.LocalVehicle; }

  // The world of a shared arena on the map Start built: its walls, and the pictures' solid
  // pixels from the image lists.
  TArenaWorld ArenaWorld();
  // Plays the game in a shared arena from now on, its datagrams through `link` (which
  // outlives the window object): the arena draws every vehicle (the one Start made goes),
  // each tick's steering comes from the keys, and its overlay is drawn over the frame. The
  // frame timer then ticks also while the application is in the background.
  void StartArena(std::unique_ptr<TArenaSide> side, TArenaLink& link, TArenaPlayOptions options = {});
  TArenaPlay* Arena() const { return arena_.get(); }
  // Told once, from the frame loop, when the host has ended the arena's game.
  std::function<void()> OnArenaClosed;
  // A line shown over the frame, for something the player must know that no arena overlay
  // says (the arena could not be joined); empty: none.
  void SetNotice(std::string text) { notice_ = std::move(text); }
  const std::string& Notice() const { return notice_; }
  // A record of the game as the sprite tree holds it: the arena's (players, and every
  // round's segments, explosions, result and scores) when one is played, else the trail
  // segments.
  std::string Record();
  // The local vehicle, while it drives (the arena's, in a shared arena).
  std::optional<TVehicleState> LocalVehicleState() const;

  // The frame loop: one tick with the milliseconds since the previous one. Answers true
  // when it got past the display's CanDrawNow gate (and so presented a frame).
  bool DXTimer1Timer(int lagCount);

  // Timer ticks so far (each one runs the frame loop, drawing or not).
  std::uint64_t Ticks() const { return ticks_; }

  // The cursor in the pixels of the window's client area (the whole screen in full-screen
  // mode); (-1, -1) when the platform cannot tell. The view scrolls while it rests on the
  // area's outermost column or row: the screen's own edge, never the black bars beside a
  // picture of another shape.
  TPoint CursorPos();

  TDXDraw DXDraw;
  TDXImageList Main;
  TDXImageList Wall;
  TDXInput DxInput;
  TDXSpriteEngine DxSprite;
  TDXTimer DXTimer1;

  TView View;
  // What the sprites see of the window.
  TPlayField Field{DxInput, DXDraw, Main, View};

 private:
  // A timer tick: the frame loop, then, if it showed no frame, the wait for the next
  // vertical blank that presenting would have made, so that ticks keep the display's
  // pace (and sleep) also while there is nothing to draw.
  void TimerTick(int lagCount);

  const TGameServices services_;
  std::uint64_t ticks_ = 0;
  std::int32_t outWidth_ = 0;
  std::int32_t outHeight_ = 0;
  std::string notice_;
  std::string mapFileName_;  // the map Start built
  bool closedTold_ = false;
  // Declared last: it leaves the play field before the field goes.
  std::unique_ptr<TArenaPlay> arena_;
};

}  // namespace quellrun
