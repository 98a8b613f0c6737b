// SPDX-License-Identifier: GPL-3.0-or-later
// program_windows.cpp -- making and wiring the program's windows.
#include "app/program/program_windows.h"

#include "app/game/game_choices.h"
#include "ui_main_form.h"

namespace quellrun {

std::unique_ptr<TProgramWindows> BuildProgramWindows(TMainForm::TOptions options) {
  auto windows = std::make_unique<TProgramWindows>();
  windows->Lobby = std::make_unique<TMainForm>(std::move(options));
  TMainForm& lobby = *windows->Lobby;
  if (!lobby.NetworkStarted()) return nullptr;
  windows->Game = std::make_unique<TGameForm>(&lobby);
  windows->Emulator = std::make_unique<TEmulate>([&lobby](const std::string& m, const QString& a) { lobby.OnPush(m, a); });
  // A chat line goes out under the server name while serving, else under the client name.
  windows->Chat = std::make_unique<TChatForm>(
      [&lobby] {
        Ui::TMainForm& w = lobby.Widgets();
        return lobby.Lobby().ServerMode ? w.ServerName->text() : w.ClientName->text();
      },
      [&lobby](const std::string& m) { lobby.push(m); });
  lobby.SetWindows(windows->Game.get(), windows->Emulator.get(), windows->Chat.get());
  windows->Keeper = std::make_unique<TSettingsKeeper>(lobby, *windows->Chat, *windows->Emulator);
  // A game starts with the choices as they are kept now.
  lobby.SetGameSetUp([keeper = windows->Keeper.get()](TGameForm& game) { ApplyChoices(game, keeper->Settings()); });
  return windows;
}

}  // namespace quellrun
