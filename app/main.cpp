// main.cpp -- program entry: the application, its title, and the four windows in order.
#include "app/application.h"
#include "app/program_windows.h"
#include "app/skin.h"

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  ApplySkin(app);
  const std::unique_ptr<TProgramWindows> windows = BuildProgramWindows();
  if (!windows) return 1;
  windows->Lobby->show();
  return app.exec();
}
