// program_windows.h -- the program's four windows, made the one way the program makes them:
// the lobby, then the game window, the emulator and the chat window, wired to each other.
#pragma once
#include <memory>

#include "app/chat_form.h"
#include "app/emulate.h"
#include "app/game_form.h"
#include "app/main_form.h"

struct TProgramWindows {
  // Declared in the order of creation; they go in the reverse order.
  std::unique_ptr<TMainForm> Lobby;
  std::unique_ptr<TGameForm> Game;
  std::unique_ptr<TEmulate> Emulator;
  std::unique_ptr<TChatForm> Chat;
};

// Makes the windows; only the lobby is to be shown. Nothing when the lobby could not start
// the network (it has shown its message by then) and the program must end.
std::unique_ptr<TProgramWindows> BuildProgramWindows(TMainForm::TOptions options = {});
