// SPDX-License-Identifier: GPL-3.0-or-later
// settings_page.cpp -- the controls list, its defaults and the video choices.
#include "app/lobby/settings_page.h"

#include <QKeyEvent>

#include <optional>

#include "app/game/game_choices.h"
#include "app/program/error_reporter.h"
#include "platform/qt/qt_input.h"
#include "ui_main_form.h"

namespace quellrun {
namespace {

QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

}  // namespace

// Wires the page's buttons, video box, key list and sound controls, then shows the keys and the
// volume state once, so the widgets match `keys_` and the sound choice before any signal fires.
TSettingsPage::TSettingsPage(Ui::TMainForm& ui, QObject* parent) : QObject(parent), ui_(ui) {
  connect(ui_.Default, &QPushButton::clicked, this, [this] { Guarded([&] { DefaultClick(); }); });
  connect(ui_.Delph, &QComboBox::currentIndexChanged, this, [this] { Guarded([&] { VideoChoicesChange(); }); });
  ui_.Buttons->installEventFilter(this);
  connect(ui_.SoundOn, &QCheckBox::toggled, this, [this] { SoundChoicesChange(); });
  connect(ui_.Volume, &QSlider::valueChanged, this, [this] { SoundChoicesChange(); });
  ShowKeys();
  SoundChoicesChange();
}

void TSettingsPage::SoundChoicesChange() {
  ui_.Volume->setEnabled(ui_.SoundOn->isChecked());
  ui_.VolumeValue->setText(QString::number(ui_.Volume->value()));
}

// Only key presses on the `Buttons` list reach `ButtonsKeyDown`; when it returns true the key is
// swallowed and the list never moves its selection for it.
bool TSettingsPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui_.Buttons && event->type() == QEvent::KeyPress) {
    bool consumed = false;
    Guarded([&] { consumed = ButtonsKeyDown(*static_cast<QKeyEvent*>(event)); });
    return consumed;
  }
  return QObject::eventFilter(watched, event);
}

bool TSettingsPage::ButtonsKeyDown(const QKeyEvent& event) {
  QTreeWidget* list = ui_.Buttons;
  if (list->topLevelItemCount() == 0) return false;
  // With rows but no current item, every key is swallowed and nothing changes.
  if (!list->currentItem()) return true;
  // The key by its place on the keyboard, so that W is "W" under any layout.
  const std::uint8_t key = VirtualKeyFromKeyEvent(event, true);
  // A key with no listed name is passed back, so navigation keys still work in the list.
  if (!KeyListName(key)) return false;  // the list handles the key as usual (Home, End, ...)
  const QList<QTreeWidgetItem*> selected = list->selectedItems();
  if (selected.isEmpty()) return true;
  const int row = list->indexOfTopLevelItem(selected.front());
  // A selected row past the movement rows leaves the keys as they are, but the key is still
  // swallowed.
  if (row >= 0 && row < static_cast<int>(kMovementCount)) {
    keys_[static_cast<std::size_t>(row)] = key;
    ShowKeys();
  }
  return true;
}

void TSettingsPage::ShowKeys() {
  QTreeWidget* list = ui_.Buttons;
  for (int i = 0; i < list->topLevelItemCount() && i < static_cast<int>(kMovementCount); ++i) {
    const QString name = Text(KeyListName(keys_[static_cast<std::size_t>(i)]).value_or(std::string()));
    // Only rows whose shown name differs are rewritten; a code without a name shows as empty text.
    if (list->topLevelItem(i)->text(1) != name) list->topLevelItem(i)->setText(1, name);
  }
}

void TSettingsPage::DefaultClick() {
  keys_ = DefaultMovementKeys();
  ShowKeys();
}

void TSettingsPage::VideoChoicesChange() {
  TUserSettings chosen;
  // The note is built from a fresh settings object holding every choice the page currently shows.
  Read(chosen);
  ui_.VideoStatus->setText(Text(VideoChoicesNote(chosen)));
}

void TSettingsPage::Apply(const TUserSettings& s) {
  keys_ = s.Keys;
  ShowKeys();
  // An index at or past the item count selects nothing (-1), so a stale stored choice leaves the
  // box empty.
  ui_.MonitorSize->setCurrentIndex(s.VideoSizeItem < ui_.MonitorSize->count() ? s.VideoSizeItem : -1);
  ui_.Delph->setCurrentIndex(s.VideoDepthItem < ui_.Delph->count() ? s.VideoDepthItem : -1);
  ui_.FullScreen->setChecked(s.FullScreen);
  ui_.HardWare->setChecked(s.Hardware);
  ui_.Colors256->setChecked(s.Palette256);
  ui_.SoundOn->setChecked(s.Sound);
  ui_.Volume->setValue(s.Volume);
  // Called directly, because `setChecked` and `setValue` signal only when the value actually
  // changes.
  SoundChoicesChange();
}

// Fills only this page's fields; the other pages fill the rest of `s`.
void TSettingsPage::Read(TUserSettings& s) const {
  s.Keys = keys_;
  s.VideoSizeItem = ui_.MonitorSize->currentIndex();
  s.VideoDepthItem = ui_.Delph->currentIndex();
  s.FullScreen = ui_.FullScreen->isChecked();
  s.Hardware = ui_.HardWare->isChecked();
  s.Palette256 = ui_.Colors256->isChecked();
  s.Sound = ui_.SoundOn->isChecked();
  s.Volume = ui_.Volume->value();
}

}  // namespace quellrun
