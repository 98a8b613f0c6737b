// SPDX-License-Identifier: GPL-3.0-or-later
// settings_keeper.h -- keeps the player's choices between runs for the program's windows:
// restores them when the windows are built, saves each change, and the windows' places
// when the program ends.
#pragma once
#include <QObject>

#include <memory>

#include "app/settings/user_settings.h"

class QSettings;
class QWidget;

namespace quellrun {
class TMainForm;

class TSettingsKeeper : public QObject {
 public:
  // Reads the per-user settings and shows them in the lobby; the chat and emulator go to
  // their kept places when first shown. The windows must outlive the keeper.
  TSettingsKeeper(TMainForm& lobby, QWidget& chat, QWidget& emulator);
  // Saves everything, the windows' places included.
  ~TSettingsKeeper() override;

  // The choices as they are now (for the game window: keys and display mode).
  const TUserSettings& Settings() const { return settings_; }
  // Reads the choices from the windows and writes them to the settings.
  void Save();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TMainForm& lobby_;
  QWidget& chat_;
  QWidget& emulator_;
  std::unique_ptr<QSettings> store_;
  TUserSettings settings_;
};

}  // namespace quellrun
