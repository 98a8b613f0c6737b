// SPDX-License-Identifier: GPL-3.0-or-later
// main.cpp -- program entry: the command line, then the application and its windows.
#include <fstream>
#include <iostream>
#include <optional>
#include <span>

#include "app/program/application.h"
#include "app/program/command_line.h"
#include "app/program/program_start.h"

using namespace quellrun;

int main(int argc, char** argv) {
  // --help and --version are answered before any window or socket exists.
  if (const std::optional<int> status = AnswerCommandLine(argc, argv, std::cout, std::cerr)) return *status;
  const TCommandLine options = ParseCommandLine(std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc - 1)));
  TApplication app(argc, argv);
  const std::unique_ptr<TProgramWindows> windows = StartProgram(QCoreApplication::applicationDirPath());
  if (!windows) return 1;
  windows->Game->SetArenaDelay(options.ArenaDelay);
  windows->Lobby->show();
  const int status = app.exec();
  if (!options.GameLog.empty()) {
    std::ofstream log(options.GameLog, std::ios::binary | std::ios::trunc);
    log << windows->Game->GameRecord();
    if (!log) std::cerr << "quellrun: cannot write the game log " << options.GameLog << "\n";
  }
  return status;
}
