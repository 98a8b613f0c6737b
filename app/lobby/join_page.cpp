// SPDX-License-Identifier: GPL-3.0-or-later
// join_page.cpp -- the join page: what the player does goes to the lobby session, and the
// session's client side is shown in the widgets.
#include "app/lobby/join_page.h"

#include <QRegularExpressionValidator>

#include "app/lobby/colour_icons.h"
#include "app/lobby/lobby_protocol.h"
#include "app/program/error_reporter.h"
#include "app/settings/user_settings.h"
#include "ui_main_form.h"

namespace quellrun {
namespace {

constexpr int kColourRole = Qt::UserRole;  // a row's colour index ("image index")

QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

// The text of an item of the client's colour box.
QString ColourItemText(int item) {
  // Two special item codes have fixed texts; any other item is taken as an index into
  // ColourNames().
  if (item == kNotConnectedItem) return kNotConnected;
  if (item == kRandomItem) return kRandomColour;
  return ColourNames()[item];
}

}  // namespace

TJoinPage::TJoinPage(Ui::TMainForm& ui, TLobbySession& session, const TColourIcons& icons, QObject* parent)
    : QObject(parent), ui_(ui), session_(session), icons_(icons) {
  // A name with ";" would break the users list the server sends, so the edit refuses it.
  ui_.ClientName->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^;]*")), ui_.ClientName));
  // Routes each signal to a member handler through Guarded, dropping any values the signal
  // carries.
  auto bind = [this](auto* sender, auto signal, void (TJoinPage::*handler)()) {
    connect(sender, signal, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
  };
  bind(ui_.ConnectB, &QPushButton::clicked, &TJoinPage::ConnectBClick);
  bind(ui_.DisConnectB, &QPushButton::clicked, &TJoinPage::DisConnectBClick);
  bind(ui_.IpEdit, &QLineEdit::textChanged, &TJoinPage::CanConnect);
  bind(ui_.ClientName, &QLineEdit::textChanged, &TJoinPage::CanConnect);
  bind(ui_.ClientColor, &QComboBox::activated, &TJoinPage::ClientColorChange);
  // Right-clicking the box emits customContextMenuRequested, which the session handles in place of
  // a default menu.
  ui_.ClientColor->setContextMenuPolicy(Qt::CustomContextMenu);
  bind(ui_.ClientColor, &QWidget::customContextMenuRequested, &TJoinPage::ClientColorContextPopup);
}

void TJoinPage::CanConnect() {
  // Either edit sends both texts, so the session always judges the pair together.
  session_.SetJoinFields(ui_.IpEdit->text().toStdString(), ui_.ClientName->text().toStdString());
  Render();
}

void TJoinPage::ClientColorChange() {
  session_.ClientColorChange(ui_.ClientColor->currentIndex());
  Render();
}

void TJoinPage::ServersClick() {
  QTreeWidgetItem* row = ui_.Servers->currentItem();
  // Acts only on a selected current row; when the session returns an address for that row, the
  // address fills IpEdit.
  if (!row || !row->isSelected()) return;
  if (const auto address = session_.ServersClick(ui_.Servers->indexOfTopLevelItem(row)))
    ui_.IpEdit->setText(Text(*address));
}

void TJoinPage::ConnectBClick() {
  session_.ConnectBClick();
  Render();
}

void TJoinPage::DisConnectBClick() {
  session_.DisConnectBClick();
  Render();
}

void TJoinPage::ClientColorContextPopup() { session_.ClientColorContextPopup(); }

void TJoinPage::Render() {
  const TJoinPageState& page = session_.Join();
  ui_.IpEdit->setEnabled(page.AddressEnabled);
  ui_.ClientName->setEnabled(page.NameEnabled);
  ui_.ClientColor->setEnabled(page.ColourEnabled);
  ui_.ConnectB->setEnabled(page.ConnectEnabled);
  ui_.DisConnectB->setEnabled(page.DisconnectEnabled);
  ui_.Samples2->setText(Text(page.Status));
  // The itemClicked connection follows the session's flag, and the old one is always dropped
  // first, so at most one exists and a click never runs ServersClick twice. An empty connection
  // also forces this block to run, as on the first render.
  if (page.ServersClickable != servers_clickable_ || !servers_click_) {
    disconnect(servers_click_);
    servers_click_ = {};
    if (page.ServersClickable)
      servers_click_ = connect(ui_.Servers, &QTreeWidget::itemClicked, this, [this] { Guarded([&] { ServersClick(); }); });
    servers_clickable_ = page.ServersClickable;
  }

  // Rebuilt only when the items change; clear() drops the selection, and the next step restores
  // the session's choice.
  if (page.ColourItems != shown_colour_items_) {
    ui_.ClientColor->clear();
    for (const int item : page.ColourItems) ui_.ClientColor->addItem(ColourItemText(item));
    shown_colour_items_ = page.ColourItems;
  }
  // setCurrentIndex does not emit activated, so this does not loop back into ClientColorChange.
  if (ui_.ClientColor->currentIndex() != page.ColourSelected) ui_.ClientColor->setCurrentIndex(page.ColourSelected);

  if (page.Users != shown_serv_users_) {
    ui_.ServUsers->clear();
    for (const TJoinRequest& r : page.Users) {
      auto* item = new QTreeWidgetItem(QStringList{Text(r.Name)});
      item->setData(0, kColourRole, r.Colour);
      if (const QPixmap* icon = icons_.Icon(r.Colour)) item->setIcon(0, QIcon(*icon));
      ui_.ServUsers->addTopLevelItem(item);
    }
    shown_serv_users_ = page.Users;
  }

  const std::vector<TServerRow>& servers = session_.Servers();
  // The servers list only grows: rows are appended from the current count, so with 3 rows shown
  // and 5 servers, rows 3 and 4 are added and existing rows and the selection stay.
  for (int i = ui_.Servers->topLevelItemCount(); i < static_cast<int>(servers.size()); ++i)
    ui_.Servers->addTopLevelItem(new QTreeWidgetItem(QStringList{Text(servers[static_cast<std::size_t>(i)].Name),
                                                                 Text(servers[static_cast<std::size_t>(i)].Address)}));
}

void TJoinPage::Apply(const TUserSettings& s) {
  ui_.ClientName->setText(Text(s.ClientName));
  ui_.IpEdit->setText(Text(s.ServerAddress));
  // The preferred colour goes to the session, which builds the box's items, rather than into the
  // box itself.
  session_.SetPreferredColour(s.ClientColour);
}

void TJoinPage::Read(TUserSettings& s) const {
  s.ClientName = ui_.ClientName->text().toStdString();
  s.ServerAddress = ui_.IpEdit->text().toStdString();
  s.ClientColour = session_.PreferredColour();
}

}  // namespace quellrun
