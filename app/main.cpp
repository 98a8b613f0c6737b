// main.cpp -- program entry: the command line, then the application and its windows.
#include <iostream>
#include <optional>

#include "app/application.h"
#include "app/command_line.h"
#include "app/program_start.h"

int main(int argc, char** argv) {
  // --help and --version are answered before any window or socket exists.
  if (const std::optional<int> status = AnswerCommandLine(argc, argv, std::cout, std::cerr)) return *status;
  TApplication app(argc, argv);
  const std::unique_ptr<TProgramWindows> windows = StartProgram(QCoreApplication::applicationDirPath());
  if (!windows) return 1;
  windows->Lobby->show();
  return app.exec();
}
