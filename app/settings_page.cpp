// SPDX-License-Identifier: GPL-3.0-or-later
// settings_page.cpp -- the settings page (key names typed into the controls list, its
// defaults), and the player's choices on every page as kept between runs.
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

#include <optional>

#include "app/error_reporter.h"
#include "app/game_choices.h"
#include "app/main_form.h"
#include "platform/qt/qt_input.h"
#include "ui_main_form.h"

namespace quellrun {

namespace {

QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

}  // namespace

bool TMainForm::ButtonsKeyDown(const QKeyEvent& event) {
  QTreeWidget* list = ui_->Buttons;
  if (list->topLevelItemCount() == 0) return false;
  if (!list->currentItem()) return true;
  // The key by its place on the keyboard, so that W is "W" under any layout.
  const std::optional<std::string> name = KeyListName(quellrun::VirtualKeyFromKeyEvent(event, true));
  if (!name) return false;  // the list handles the key as usual (Home, End, ...)
  const QList<QTreeWidgetItem*> selected = list->selectedItems();
  if (!selected.isEmpty()) selected.front()->setText(1, Text(*name));
  return true;
}

void TMainForm::DefaultClick() {
  // The six keys the list holds when the program is new.
  const auto keys = DefaultMovementKeys();
  QTreeWidget* list = ui_->Buttons;
  for (int i = 0; i < list->topLevelItemCount() && i < static_cast<int>(keys.size()); ++i)
    list->topLevelItem(i)->setText(1, Text(KeyListName(keys[static_cast<std::size_t>(i)]).value_or(std::string())));
}

void TMainForm::VideoChoicesChange() {
  TUserSettings chosen;
  ReadSettings(chosen);
  ui_->VideoStatus->setText(Text(VideoChoicesNote(chosen)));
}

// ---- choices kept between runs --------------------------------------------------------------

void TMainForm::ApplySettings(const TUserSettings& s) {
  ui_->ServerName->setText(Text(s.ServerName));
  ui_->ClientName->setText(Text(s.ClientName));
  ui_->IpEdit->setText(Text(s.ServerAddress));
  if (s.HostColour >= 0 && s.HostColour < kPlayerCount) ui_->ColorBox->setCurrentIndex(s.HostColour);
  if (ListsMap(s.Map)) {
    ui_->Maps->setCurrentIndex(ui_->Maps->findText(Text(s.Map), Qt::MatchExactly | Qt::MatchCaseSensitive));
    try {
      ReadChosenMap();
    } catch (const std::exception&) {
      ui_->Maps->setCurrentIndex(-1);  // no longer readable: as if none was kept
    }
  }
  ui_->SharedArena->setChecked(s.SharedArena);
  CanStart();
  session_->SetPreferredColour(s.ClientColour);

  QTreeWidget* list = ui_->Buttons;
  for (int i = 0; i < list->topLevelItemCount() && i < static_cast<int>(kMovementCount); ++i)
    if (const auto name = KeyListName(s.Keys[static_cast<std::size_t>(i)])) list->topLevelItem(i)->setText(1, Text(*name));
  ui_->MonitorSize->setCurrentIndex(s.VideoSizeItem < ui_->MonitorSize->count() ? s.VideoSizeItem : -1);
  ui_->Delph->setCurrentIndex(s.VideoDepthItem < ui_->Delph->count() ? s.VideoDepthItem : -1);
  ui_->FullScreen->setChecked(s.FullScreen);
  ui_->HardWare->setChecked(s.Hardware);
  ui_->Colors256->setChecked(s.Palette256);
}

void TMainForm::ReadSettings(TUserSettings& s) const {
  s.ServerName = ui_->ServerName->text().toStdString();
  s.ClientName = ui_->ClientName->text().toStdString();
  s.ServerAddress = ui_->IpEdit->text().toStdString();
  const int host = ui_->ColorBox->currentIndex();
  s.HostColour = host >= 0 && host < kPlayerCount ? host : -1;
  s.Map = ListsMap(read_map_) && ui_->Maps->currentText().toStdString() == read_map_ ? read_map_ : std::string();
  s.ClientColour = session_->PreferredColour();
  s.SharedArena = ui_->SharedArena->isChecked();
  const QTreeWidget* list = ui_->Buttons;
  for (int i = 0; i < list->topLevelItemCount() && i < static_cast<int>(kMovementCount); ++i)
    if (const auto key = KeyListCode(list->topLevelItem(i)->text(1).toStdString())) s.Keys[static_cast<std::size_t>(i)] = *key;
  s.VideoSizeItem = ui_->MonitorSize->currentIndex();
  s.VideoDepthItem = ui_->Delph->currentIndex();
  s.FullScreen = ui_->FullScreen->isChecked();
  s.Hardware = ui_->HardWare->isChecked();
  s.Palette256 = ui_->Colors256->isChecked();
}

void TMainForm::WatchChoices(std::function<void()> changed) {
  // Connected after the lobby's own handlers, so each runs once the change is handled
  // (a random colour or map resolved, a map read).
  auto notify = [this, changed = std::move(changed)] { Guarded([&] { changed(); }); };
  for (QLineEdit* edit : {ui_->ServerName, ui_->ClientName, ui_->IpEdit}) connect(edit, &QLineEdit::textChanged, this, notify);
  for (QComboBox* box : std::initializer_list<QComboBox*>{ui_->ColorBox, ui_->ClientColor, ui_->Maps}) connect(box, &QComboBox::activated, this, notify);
  for (QComboBox* box : {ui_->MonitorSize, ui_->Delph}) connect(box, &QComboBox::currentIndexChanged, this, notify);
  for (QCheckBox* box : {ui_->FullScreen, ui_->HardWare, ui_->Colors256, ui_->SharedArena}) connect(box, &QCheckBox::toggled, this, notify);
  connect(ui_->Buttons, &QTreeWidget::itemChanged, this, notify);
}

}  // namespace quellrun
