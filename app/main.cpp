// main.cpp -- program entry: the application, its title, and the four windows in order.
#include "app/application.h"
#include "app/chat_form.h"
#include "app/emulate.h"
#include "app/game_form.h"
#include "app/main_form.h"
#include "app/skin.h"
#include "ui_main_form.h"

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  ApplySkin(app);
  TMainForm lobby;
  if (!lobby.NetworkStarted()) return 1;
  TGameForm game(&lobby);
  TEmulate emulator([&lobby](const std::string& message, const QString& address) { lobby.OnPush(message, address); });
  TChatForm chat(
      [&lobby] {
        Ui::TMainForm& w = lobby.Widgets();
        return lobby.Lobby().ServerMode ? w.ServerName->text() : w.ClientName->text();
      },
      [&lobby](const std::string& message) { lobby.push(message); });
  lobby.SetWindows(&game, &emulator, &chat);
  lobby.show();
  return app.exec();
}
