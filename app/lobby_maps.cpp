// SPDX-License-Identifier: GPL-3.0-or-later
// lobby_maps.cpp -- the map list and a pick in it: the map read, its preview and spawn points.
#include <QFile>

#include "app/main_form.h"
#include "app/map_preview.h"
#include "game/maps/map_file.h"
#include "game/maps/map_list.h"
#include "platform/qt/qt_directory_lister.h"
#include "ui_main_form.h"

namespace quellrun {

void TMainForm::go() {
  ui_->Maps->clear();
  const quellrun::TQtDirectoryLister lister;
  const std::vector<std::string> entries = quellrun::BuildMapList(lister);
  for (std::size_t i = 0; i + 1 < entries.size(); ++i) ui_->Maps->addItem(QFile::decodeName(QByteArray::fromStdString(entries[i])));
  ui_->Maps->addItem(kRandomMap);
  ui_->Maps->setCurrentIndex(-1);
}

void TMainForm::MapsChange() {
  QComboBox* box = ui_->Maps;
  if (box->currentText() == kRandomMap)
    box->setCurrentIndex(quellrun::PickRandomMapIndex(box->count(), [this](int n) { return session_->RandomIndex(n); }));
  ReadChosenMap();
}

void TMainForm::ReadChosenMap() {
  const QString name = ui_->Maps->currentText();
  const std::string file = QFile::encodeName(name).toStdString();
  // A map that cannot be read raises its error here, before anything below changes.
  const quellrun::TLobbyMap map = quellrun::ReadLobbyMapFile(quellrun::MapPath(file));

  ui_->MapPrev->ShowMap(map);
  session_->SetMap(map.Spawns);
  read_map_ = name.toStdString();
  CanStart();
}

bool TMainForm::ListsMap(const std::string& name) const {
  if (name.empty()) return false;
  // The last entry stands for a random map, not a file.
  const int at = ui_->Maps->findText(QString::fromStdString(name), Qt::MatchExactly | Qt::MatchCaseSensitive);
  return at >= 0 && at + 1 < ui_->Maps->count();
}

}  // namespace quellrun
