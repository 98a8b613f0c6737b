// SPDX-License-Identifier: GPL-3.0-or-later
// skin.h -- the look of the lobby, chat and emulator windows: one dark theme for all.
#pragma once

class QApplication;

namespace quellrun {

void ApplySkin(QApplication& app);

}  // namespace quellrun
