// SPDX-License-Identifier: GPL-3.0-or-later
// game_choices.h -- the settings page's choices turned into the game window's: its display
// mode, a window or the whole screen, how frames reach the screen, and the steering keys.
#pragma once
#include <string>

#include "app/settings/user_settings.h"
#include "engine/input/dx_input.h"
#include "game/play/game_window.h"
#include "platform/qt/qt_presenter.h"

namespace quellrun {

class TGameForm;

struct TGameChoices {
  quellrun::TGameSettings Settings;               // the display mode and the key assignments
  quellrun::TQtPresenter::TOptions Presentation;  // windowed or not, OpenGL allowed or not
};

// The display mode the game asks for: the chosen size and depth, 1280 x 1024 x 16 when
// nothing is chosen. A depth of 8, which no display here offers, becomes 16.
quellrun::TDisplayMode ChosenDisplayMode(const TUserSettings& settings);
// The line the video tab shows about its choices (UTF-8), empty when the game uses them
// as they are.
std::string VideoChoicesNote(const TUserSettings& settings);

// The assignments of `stored` with the "Влево" and "Вправо" keys added in the chosen slot,
// beside the stored H and L, the arrows and the keypad. A chosen key turns one way only: it
// leaves the other direction's slots (L chosen for "Влево" no longer turns right). The other
// states keep their stored keys.
quellrun::TKeyAssigns ChosenKeyAssigns(const TUserSettings& settings, const quellrun::TKeyAssigns& stored);

// Everything the game window takes from the choices; `stored` is its layout's assignment.
TGameChoices GameChoices(const TUserSettings& settings, const quellrun::TKeyAssigns& stored);

// Sets the game window up from the player's kept choices when a game starts, before it is
// shown: the display mode, the keys, how frames reach the screen, and the sound.
void ApplyChoices(TGameForm& game, const TUserSettings& settings);

}  // namespace quellrun
