// SPDX-License-Identifier: GPL-3.0-or-later
// settings_page.h -- the lobby's settings page: the controls list (a key for each movement,
// kept as key codes and shown by name) with its defaults, the video choices with their
// status line, and the sound: on or off, and its volume.
#pragma once
#include <QObject>

#include <array>
#include <cstdint>

#include "app/settings/user_settings.h"

class QKeyEvent;
namespace Ui { class TMainForm; }

namespace quellrun {

class TSettingsPage : public QObject {
 public:
  TSettingsPage(Ui::TMainForm& ui, QObject* parent);

  // The key of each movement, in the list's row order.
  const std::array<std::uint8_t, kMovementCount>& Keys() const { return keys_; }
  // "Установить по умолчанию": the keys the list holds when the program is new.
  void DefaultClick();
  // The video tab's status line follows its choices.
  void VideoChoicesChange();
  // The volume is shown, and can be moved only while sound is on.
  void SoundChoicesChange();

  // The page's share of the choices kept between runs.
  void Apply(const TUserSettings& settings);
  void Read(TUserSettings& settings) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // A key pressed on the key list: it becomes the selected movement's key. True when the
  // key was taken.
  bool ButtonsKeyDown(const QKeyEvent& event);
  // Shows the keys by name in the list.
  void ShowKeys();

  Ui::TMainForm& ui_;
  std::array<std::uint8_t, kMovementCount> keys_ = DefaultMovementKeys();
};

}  // namespace quellrun
