// SPDX-License-Identifier: GPL-3.0-or-later
// program_start.h -- what the program does once its application object exists: where maps
// are read from, the application's icon and look, then its windows.
#pragma once
#include <QString>

#include <memory>

#include "app/program/program_windows.h"

namespace quellrun {

// The installed maps relative to the program's folder (bin/ beside share/).
inline constexpr const char* kInstalledMapsFromProgram = "../share/quellrun/maps";

// Chooses the maps folder: "maps" when the working directory holds a maps/ folder, else
// the installed maps (`programDirectory`/../share/quellrun/maps) when they exist, else
// "maps". Then gives the application its icon and look and builds the windows; nothing
// when the program must end (the lobby could not start the network).
std::unique_ptr<TProgramWindows> StartProgram(const QString& programDirectory, TMainForm::TOptions options = {});

}  // namespace quellrun
