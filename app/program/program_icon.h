// SPDX-License-Identifier: GPL-3.0-or-later
// program_icon.h -- the program's icon, from the built-in pictures.
#pragma once
#include <QIcon>

namespace quellrun {

// The program's icon at every size it is drawn in (16 to 256 pixels).
QIcon ProgramIcon();

}  // namespace quellrun
