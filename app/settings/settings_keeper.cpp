// SPDX-License-Identifier: GPL-3.0-or-later
// settings_keeper.cpp -- the player's choices restored, saved on change and at the end.
#include "app/settings/settings_keeper.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>

#include "app/lobby/create_page.h"
#include "app/lobby/main_form.h"

namespace quellrun {

namespace {

// Moves `window` to `place` when it can be reached there on one of today's screens.
void PutAt(QWidget& window, const std::optional<TWindowPlace>& place) {
  if (!place) return;
  std::vector<QRect> screens;
  for (const QScreen* screen : QGuiApplication::screens()) screens.push_back(screen->availableGeometry());
  if (PlaceOnAScreen(*place, window.size(), screens)) window.move(place->X, place->Y);
}

}  // namespace

TSettingsKeeper::TSettingsKeeper(TMainForm& lobby, QWidget& chat, QWidget& emulator)
    : lobby_(lobby), chat_(chat), emulator_(emulator), store_(OpenUserSettings()) {
  settings_ = TUserSettings::Load(*store_, [&lobby](const std::string& map) { return lobby.CreatePage().ListsMap(map); });
  lobby_.ApplySettings(settings_);
  PutAt(lobby_, settings_.LobbyPlace);
  PutAt(chat_, settings_.ChatPlace);
  PutAt(emulator_, settings_.EmulatorPlace);
  // Watched only now, so that showing the kept choices is not taken for new ones.
  lobby_.WatchChoices([this] { Save(); });
  for (QWidget* w : {static_cast<QWidget*>(&lobby_), &chat_, &emulator_}) w->installEventFilter(this);
}

TSettingsKeeper::~TSettingsKeeper() {
  for (QWidget* w : {static_cast<QWidget*>(&lobby_), &chat_, &emulator_}) w->removeEventFilter(this);
  Save();
  store_->sync();
}

void TSettingsKeeper::Save() {
  lobby_.ReadSettings(settings_);
  settings_.Save(*store_);
}

bool TSettingsKeeper::eventFilter(QObject* watched, QEvent* event) {
  // A window's place counts once the player can see it: where the program put a hidden
  // window says nothing of the player's choice. Places are written with the next change of
  // a choice or at the end, not on every step of a drag.
  if (event->type() == QEvent::Move) {
    auto* window = static_cast<QWidget*>(watched);
    if (window->isVisible()) {
      const TWindowPlace place{window->x(), window->y()};
      if (window == &lobby_) settings_.LobbyPlace = place;
      if (window == &chat_) settings_.ChatPlace = place;
      if (window == &emulator_) settings_.EmulatorPlace = place;
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace quellrun
