// SPDX-License-Identifier: GPL-3.0-or-later
// create_page.cpp -- the create page: what the host does goes to the lobby session, and the
// session's host side is shown in the widgets.
#include "app/lobby/create_page.h"

#include <QFile>
#include <QRegularExpressionValidator>
#include <QTimer>

#include <algorithm>

#include "app/lobby/colour_icons.h"
#include "app/lobby/lobby_protocol.h"
#include "app/program/error_reporter.h"
#include "app/settings/user_settings.h"
#include "game/maps/map_file.h"
#include "game/maps/map_list.h"
#include "platform/qt/qt_directory_lister.h"
#include "ui_main_form.h"

namespace quellrun {
namespace {

// While the game is announced, each tick calls the session's IservTimer and then Render.
constexpr int kIservIntervalMs = 1000;
constexpr int kColourRole = Qt::UserRole;  // a row's colour index ("image index")

QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

}  // namespace

TCreatePage::TCreatePage(Ui::TMainForm& ui, TLobbySession& session, const TColourIcons& icons, QObject* parent)
    : QObject(parent), ui_(ui), session_(session), icons_(icons), iserv_(new QTimer(this)) {
  iserv_->setInterval(kIservIntervalMs);
  // A name with ";" would break the users list the server sends, so the edit refuses it.
  ui_.ServerName->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^;]*")), ui_.ServerName));
  // Routes a widget signal to a member handler through Guarded; the lambda takes no arguments, so
  // whatever values the signal carries are dropped.
  auto bind = [this](auto* sender, auto signal, void (TCreatePage::*handler)()) {
    connect(sender, signal, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
  };
  bind(ui_.Make, &QPushButton::clicked, &TCreatePage::MakeClick);
  bind(ui_.StopServButton, &QPushButton::clicked, &TCreatePage::StopServButtonClick);
  bind(ui_.Start, &QPushButton::clicked, &TCreatePage::StartClick);
  bind(ui_.ServerName, &QLineEdit::textChanged, &TCreatePage::CanStart);
  // `activated` fires only for the user's choices, so selecting from code raises nothing.
  bind(ui_.Maps, &QComboBox::activated, &TCreatePage::MapsChange);
  bind(ui_.ColorBox, &QComboBox::activated, &TCreatePage::ColorBoxChange);
  bind(ui_.SharedArena, &QCheckBox::toggled, &TCreatePage::SharedArenaChange);
  // A change to any of the three match widgets copies all three into the session.
  bind(ui_.Points, &QSpinBox::valueChanged, &TCreatePage::MatchChoicesChange);
  bind(ui_.Computers, &QSpinBox::valueChanged, &TCreatePage::MatchChoicesChange);
  bind(ui_.Strength, &QComboBox::currentIndexChanged, &TCreatePage::MatchChoicesChange);
  bind(iserv_, &QTimer::timeout, &TCreatePage::IservTimer);
}

// ---- the map list ------------------------------------------------------------------------

void TCreatePage::go() {
  ui_.Maps->clear();
  const TQtDirectoryLister lister;
  const std::vector<std::string> entries = BuildMapList(lister);
  // The loop stops one short, so BuildMapList's last entry is never added as a file; kRandomMap
  // takes the last place instead. With an empty list, 0 + 1 < 0 is false and only the random entry
  // is added.
  for (std::size_t i = 0; i + 1 < entries.size(); ++i) ui_.Maps->addItem(QFile::decodeName(QByteArray::fromStdString(entries[i])));
  ui_.Maps->addItem(kRandomMap);
  // Nothing is selected until the user picks, so CanStart sees empty map text.
  ui_.Maps->setCurrentIndex(-1);
}

void TCreatePage::MapsChange() {
  QComboBox* box = ui_.Maps;
  if (box->currentText() == kRandomMap)
    box->setCurrentIndex(PickRandomMapIndex(box->count(), [this](int n) { return session_.RandomIndex(n); }));
  ReadChosenMap();
}

void TCreatePage::ReadChosenMap() {
  const QString name = ui_.Maps->currentText();
  const std::string file = QFile::encodeName(name).toStdString();
  // A map that cannot be read raises its error here, before anything below changes.
  const TLobbyMap map = ReadLobbyMapFile(MapPath(file));

  ui_.MapPrev->ShowMap(map);
  session_.SetMap(map.Spawns);
  // The count of computer opponents offered follows the map (a choice above it comes down).
  ui_.Computers->setMaximum(session_.ComputerRoom());
  // Set only after a successful read.
  read_map_ = name.toStdString();
  CanStart();
}

bool TCreatePage::ListsMap(const std::string& name) const {
  if (name.empty()) return false;
  // The last entry stands for a random map, not a file.
  const int at = ui_.Maps->findText(QString::fromStdString(name), Qt::MatchExactly | Qt::MatchCaseSensitive);
  // Excludes the last item, the random entry: with three maps plus random, count is 4 and only
  // positions 0 to 2 qualify.
  return at >= 0 && at + 1 < ui_.Maps->count();
}

// ---- what the host does -------------------------------------------------------------------

void TCreatePage::CanStart() {
  // Only tells the session which of the three fields are non-empty; the session decides the
  // enabling and Render shows it.
  session_.CanStart(!ui_.ServerName->text().isEmpty(), !ui_.Maps->currentText().isEmpty(),
                    !ui_.ColorBox->currentText().isEmpty());
  Render();
}

void TCreatePage::ColorBoxChange() {
  QComboBox* box = ui_.ColorBox;
  // Passes count - 1 so the random entry itself, the last item, is left out of the pick.
  if (box->currentText() == kRandomColour) box->setCurrentIndex(session_.RandomIndex(box->count() - 1));
  CanStart();
}

void TCreatePage::SharedArenaChange() {
  session_.Host().SharedArena = ui_.SharedArena->isChecked();
  Render();
}

void TCreatePage::MatchChoicesChange() {
  THostPageState& page = session_.Host();
  page.PointsPerOpponent = ui_.Points->value();
  page.Computers = ui_.Computers->value();
  // Clamping maps an unselected box (-1) to 0 and keeps any index inside 0 to 2.
  page.Strength = static_cast<TStrength>(std::clamp(ui_.Strength->currentIndex(), 0, 2));
}

void TCreatePage::MakeClick() {
  session_.MakeClick(ui_.Maps->currentText().toStdString(), ui_.ServerName->text().toStdString(),
                     ui_.ColorBox->currentIndex());
  Render();
}

void TCreatePage::IservTimer() {
  session_.IservTimer();
  Render();
}

void TCreatePage::StopServButtonClick() {
  session_.StopServButtonClick();
  Render();
}

// Unlike the other handlers, these two do not call Render afterwards.
void TCreatePage::StartClick() { session_.StartClick(); }

void TCreatePage::Pushmap() { session_.Pushmap(); }

// ---- showing the session ------------------------------------------------------------------

void TCreatePage::Render() {
  const THostPageState& page = session_.Host();
  ui_.Make->setEnabled(page.MakeEnabled);
  ui_.Start->setEnabled(page.StartEnabled);
  ui_.StopServButton->setEnabled(page.StopEnabled);
  ui_.Maps->setEnabled(page.ChoicesEnabled);
  ui_.ServerName->setEnabled(page.ChoicesEnabled);
  ui_.ColorBox->setEnabled(page.ChoicesEnabled);
  ui_.SharedArena->setEnabled(page.ChoicesEnabled);
  ui_.SharedArena->setChecked(page.SharedArena);
  // Matches and computer opponents are the shared arena's alone.
  const bool match = page.ChoicesEnabled && page.SharedArena;
  for (QWidget* w : std::initializer_list<QWidget*>{ui_.Points, ui_.PointsLabel, ui_.Computers, ui_.ComputersLabel, ui_.Strength})
    w->setEnabled(match);
  ui_.Samples1->setText(Text(page.Status));
  // Starts the timer only when it is idle, so a render does not restart the one-second period; it
  // stops whenever announcing ends.
  if (page.Announcing && !iserv_->isActive()) iserv_->start();
  if (!page.Announcing) iserv_->stop();

  const std::vector<TPlayer>& users = session_.Users();
  // The list is rebuilt only when the users change, so selection and scrolling survive other
  // renders.
  if (users == shown_users_) return;
  ui_.Users->clear();
  for (const TPlayer& p : users) {
    auto* row = new QTreeWidgetItem(QStringList{Text(p.Name), Text(p.Address)});
    row->setData(0, kColourRole, p.Colour);
    if (const QPixmap* icon = icons_.Icon(p.Colour)) row->setIcon(0, QIcon(*icon));
    row->setTextAlignment(1, Qt::AlignCenter);
    ui_.Users->addTopLevelItem(row);
  }
  shown_users_ = users;
}

// ---- choices kept between runs ------------------------------------------------------------

void TCreatePage::Apply(const TUserSettings& s) {
  ui_.ServerName->setText(Text(s.ServerName));
  // Only a valid colour index is restored; otherwise the box keeps its current choice.
  if (s.HostColour >= 0 && s.HostColour < kPlayerCount) ui_.ColorBox->setCurrentIndex(s.HostColour);
  if (ListsMap(s.Map)) {
    ui_.Maps->setCurrentIndex(ui_.Maps->findText(Text(s.Map), Qt::MatchExactly | Qt::MatchCaseSensitive));
    try {
      ReadChosenMap();
    } catch (const std::exception&) {
      // read_map_ is set only on success, so after a failed read nothing is kept for this map.
      ui_.Maps->setCurrentIndex(-1);  // no longer readable: as if none was kept
    }
  }
  ui_.SharedArena->setChecked(s.SharedArena);
  ui_.Points->setValue(s.PointsPerOpponent);
  ui_.Computers->setValue(s.Computers);
  ui_.Strength->setCurrentIndex(s.ComputerStrength);
  // Called explicitly because valueChanged fires only on a real change, and the session must get
  // the restored values even when they equal the defaults.
  MatchChoicesChange();
  CanStart();
}

void TCreatePage::Read(TUserSettings& s) const {
  s.ServerName = ui_.ServerName->text().toStdString();
  const int host = ui_.ColorBox->currentIndex();
  s.HostColour = host >= 0 && host < kPlayerCount ? host : -1;
  // A map is kept only when it was read whole, is still listed, and is still the selection; for
  // example, while the random entry or nothing is selected, an empty name is stored.
  s.Map = ListsMap(read_map_) && ui_.Maps->currentText().toStdString() == read_map_ ? read_map_ : std::string();
  s.SharedArena = ui_.SharedArena->isChecked();
  s.PointsPerOpponent = ui_.Points->value();
  s.Computers = ui_.Computers->value();
  s.ComputerStrength = ui_.Strength->currentIndex();
}

}  // namespace quellrun
