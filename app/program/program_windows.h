// SPDX-License-Identifier: GPL-3.0-or-later
// program_windows.h -- the program's four windows, made the one way the program makes them:
// the lobby, then the game window, the emulator and the chat window, wired to each other.
#pragma once
#include <memory>

#include "app/lobby/chat_form.h"
#include "app/lobby/emulate.h"
#include "app/game/game_form.h"
#include "app/lobby/main_form.h"
#include "app/settings/settings_keeper.h"

namespace quellrun {

struct TProgramWindows {
  // Declared in the order of creation; they go in the reverse order.
  std::unique_ptr<TMainForm> Lobby;
  std::unique_ptr<TGameForm> Game;
  std::unique_ptr<TEmulate> Emulator;
  std::unique_ptr<TChatForm> Chat;
  // The player's choices kept between runs; it goes first, saving while the windows exist.
  std::unique_ptr<TSettingsKeeper> Keeper;

  // What the player chose: names, colours, map, keys, display mode, windows' places.
  const TUserSettings& Settings() const { return Keeper->Settings(); }
};

// Makes the windows and shows the player's kept choices in them (Qt's per-user settings);
// only the lobby is to be shown. Nothing when the lobby could not start the network (it has
// shown its message by then) and the program must end.
std::unique_ptr<TProgramWindows> BuildProgramWindows(TMainForm::TOptions options = {});

}  // namespace quellrun
