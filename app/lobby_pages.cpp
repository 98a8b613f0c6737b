// SPDX-License-Identifier: GPL-3.0-or-later
// lobby_pages.cpp -- the create and join pages: what the user does goes to the lobby session,
// and the session's state is shown in the widgets.
#include <QRegularExpressionValidator>
#include <QTimer>

#include <random>

#include "app/error_reporter.h"
#include "app/game_choices.h"
#include "app/game_form.h"
#include "app/main_form.h"
#include "app/wire_text.h"
#include "net/l_net.h"
#include "ui_main_form.h"

namespace quellrun {

namespace {

constexpr int kColourRole = Qt::UserRole;  // a row's colour index ("image index")

QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

// The text of an item of the client's colour box.
QString ColourItemText(int item) {
  if (item == kNotConnectedItem) return kNotConnected;
  if (item == kRandomItem) return kRandomColour;
  return ColourNames()[item];
}

}  // namespace

// Each validator is parented to its edit, which owns and deletes it. The pattern must match the
// whole text, so any text without ";" is accepted and a typed ";" is refused.
void TMainForm::SetUpNameEdits() {
  // A name with ";" would break the users list the server sends, so the edits refuse it.
  const QRegularExpression noSeparator(QStringLiteral("[^;]*"));
  ui_->ServerName->setValidator(new QRegularExpressionValidator(noSeparator, ui_->ServerName));
  ui_->ClientName->setValidator(new QRegularExpressionValidator(noSeparator, ui_->ClientName));
}

// ---- what the user does -------------------------------------------------------------------------

void TMainForm::CanStart() {
  // The three flags are: a server name is typed, a map is chosen and a colour is chosen. Since the
  // constructor sets both combo boxes to index -1, their text stays empty and the flags stay false
  // until the user picks. The session decides what may be enabled, and RenderHostPage shows it.
  session_->CanStart(!ui_->ServerName->text().isEmpty(), !ui_->Maps->currentText().isEmpty(),
                     !ui_->ColorBox->currentText().isEmpty());
  RenderHostPage();
}

// Both the address edit and the name edit are bound here, so each keystroke in either one reaches
// the session.
void TMainForm::CanConnect() { JoinFieldsChanged(); }

void TMainForm::JoinFieldsChanged() {
  session_->SetJoinFields(ui_->IpEdit->text().toStdString(), ui_->ClientName->text().toStdString());
  RenderJoinPage();
}

void TMainForm::ColorBoxChange() {
  QComboBox* box = ui_->ColorBox;
  // The random entry is replaced by an index drawn by the session from count()-1 items. This
  // happens before CanStart reads the box, so the flags see a concrete colour. Selecting from code
  // raises no `activated`, so this does not re-enter.
  if (box->currentText() == kRandomColour) box->setCurrentIndex(session_->RandomIndex(box->count() - 1));
  CanStart();
}

// No render follows. The box already shows the value, and RenderHostPage's later setChecked with
// the same value emits no `toggled`.
void TMainForm::SharedArenaChange() { session_->Host().SharedArena = ui_->SharedArena->isChecked(); }

void TMainForm::ClientColorChange() {
  session_->ClientColorChange(ui_->ClientColor->currentIndex());
  RenderJoinPage();
}

void TMainForm::MakeClick() {
  // Render updates both pages. The session's new host state can start the announce timer through
  // RenderHostPage.
  session_->MakeClick(ui_->Maps->currentText().toStdString(), ui_->ServerName->text().toStdString(),
                      ui_->ColorBox->currentIndex());
  Render();
}

void TMainForm::IservTimer() {
  // The timer fires once a second. Render follows because the session may change what the pages
  // show.
  session_->IservTimer();
  Render();
}

void TMainForm::StopServButtonClick() {
  session_->StopServButtonClick();
  Render();
}

void TMainForm::StartClick() { session_->StartClick(); }

void TMainForm::Pushmap() { session_->Pushmap(); }

void TMainForm::ServersClick() {
  // Only a selected current row counts. The session maps its index to an address and may return
  // none, which leaves the edit unchanged.
  QTreeWidgetItem* row = ui_->Servers->currentItem();
  if (!row || !row->isSelected()) return;
  if (const auto address = session_->ServersClick(ui_->Servers->indexOfTopLevelItem(row)))
    ui_->IpEdit->setText(Text(*address));
}

void TMainForm::ConnectBClick() {
  session_->ConnectBClick();
  Render();
}

void TMainForm::DisConnectBClick() {
  session_->DisConnectBClick();
  Render();
}

void TMainForm::ClientColorContextPopup() { session_->ClientColorContextPopup(); }

// ---- the launch ---------------------------------------------------------------------------------

void TMainForm::LeaveLobby() {
  StopPolling();  // the lobby reads no more messages, not even the rest of this tick
  hide();
  // Without a game window the lobby is only hidden, and polling stays stopped.
  if (game_) {
    ApplyChoices(*game_, *this);  // the settings page as it is now
    game_->show();
  }
}

void TMainForm::StartGame(int colour, std::int32_t x, std::int32_t y, const std::string& map) {
  // Without a game window neither the game nor an arena starts.
  if (!game_) return;
  game_->Start(colour, x, y, Text(map));
  StartArena(colour);
}

void TMainForm::StartArena(int colour) {
  // A host that chose the shared arena plays one with its client rows; a client listens for
  // its host's (and hears nothing from a host that did not choose one, or knows nothing of it).
  quellrun::arena::TArenaConfig config;
  // The colour is narrowed to one byte. The session's colours are 0 to 7.
  config.Self = static_cast<std::uint8_t>(colour);
  if (session_->Lobby().ServerMode) {
    const std::vector<TPlayer> clients = session_->ClientPlayers();
    // A host starts no arena when the shared arena was not chosen or no client row exists.
    if (!session_->SharedArenaGame() || clients.empty()) return;
    config.Host = true;
    config.SelfName = session_->Lobby().ServerTitle;
    // Each hosted game draws a fresh identifier.
    config.GameId = std::random_device{}();
    for (const TPlayer& client : clients) {
      // Each client becomes one peer: its address as a net destination and its colour as the
      // peer's number.
      config.Peers.push_back({NetDestination(client.Address), static_cast<std::uint8_t>(client.Colour)});
      config.ClientNames.push_back({static_cast<std::uint8_t>(client.Colour), client.Name});
    }
  } else {
    // A client knows one peer only, its server, under number 0. Without a known server address it
    // starts no arena.
    const std::optional<std::string> server = session_->ServerAddress();
    if (!server) return;
    config.SelfName = session_->ClientName();
    config.Peers.push_back({NetDestination(*server), 0});
  }
  game_->StartArena(std::move(config));
}

// ---- showing the session --------------------------------------------------------------------------

void TMainForm::Render() {
  RenderHostPage();
  RenderJoinPage();
}

void TMainForm::RenderHostPage() {
  const THostPage& page = session_->Host();
  ui_->Make->setEnabled(page.MakeEnabled);
  ui_->Start->setEnabled(page.StartEnabled);
  ui_->StopServButton->setEnabled(page.StopEnabled);
  ui_->Maps->setEnabled(page.ChoicesEnabled);
  ui_->ServerName->setEnabled(page.ChoicesEnabled);
  ui_->ColorBox->setEnabled(page.ChoicesEnabled);
  ui_->SharedArena->setEnabled(page.ChoicesEnabled);
  ui_->SharedArena->setChecked(page.SharedArena);
  ui_->Samples1->setText(Text(page.Status));
  // Start is called only when the timer is not already running, because start() on a running
  // QTimer restarts its interval. Render runs after every received message, so messages arriving
  // less than a second apart would otherwise postpone the announcement for good.
  if (page.Announcing && !iserv_->isActive()) iserv_->start();
  if (!page.Announcing) iserv_->stop();

  const std::vector<TPlayer>& users = session_->Users();
  // The list is rebuilt only when the session's users differ from the last ones drawn. This keeps
  // rows and selection steady across the many renders.
  if (users != shown_users_) {
    ui_->Users->clear();
    for (const TPlayer& p : users) {
      auto* row = new QTreeWidgetItem(QStringList{Text(p.Name), Text(p.Address)});
      row->setData(0, kColourRole, p.Colour);
      // Only a colour within the loaded images gets an icon. The colour role is stored either way.
      if (p.Colour >= 0 && p.Colour < static_cast<int>(colors_.size())) row->setIcon(0, QIcon(colors_[static_cast<std::size_t>(p.Colour)]));
      row->setTextAlignment(1, Qt::AlignCenter);
      ui_->Users->addTopLevelItem(row);
    }
    shown_users_ = users;
  }
}

void TMainForm::RenderJoinPage() {
  const TJoinPage& page = session_->Join();
  ui_->IpEdit->setEnabled(page.AddressEnabled);
  ui_->ClientName->setEnabled(page.NameEnabled);
  ui_->ClientColor->setEnabled(page.ColourEnabled);
  ui_->ConnectB->setEnabled(page.ConnectEnabled);
  ui_->DisConnectB->setEnabled(page.DisconnectEnabled);
  ui_->Samples2->setText(Text(page.Status));
  // On the first render servers_click_ holds no connection, so the block runs even when the flag
  // matches. While rows are not clickable the handle stays empty, and the block repeats harmlessly
  // with nothing to disconnect.
  if (page.ServersClickable != servers_clickable_ || !servers_click_) {
    disconnect(servers_click_);
    servers_click_ = {};
    if (page.ServersClickable)
      servers_click_ = connect(ui_->Servers, &QTreeWidget::itemClicked, this, [this] { Guarded([&] { ServersClick(); }); });
    servers_clickable_ = page.ServersClickable;
  }

  // clear() resets the current index, which the check below sets back.
  if (page.ColourItems != shown_colour_items_) {
    ui_->ClientColor->clear();
    for (const int item : page.ColourItems) ui_->ClientColor->addItem(ColourItemText(item));
    shown_colour_items_ = page.ColourItems;
  }
  // Selecting from code raises no `activated`, so this does not call ClientColorChange.
  if (ui_->ClientColor->currentIndex() != page.ColourSelected) ui_->ClientColor->setCurrentIndex(page.ColourSelected);

  if (page.Users != shown_serv_users_) {
    ui_->ServUsers->clear();
    for (const TJoinRequest& r : page.Users) {
      auto* item = new QTreeWidgetItem(QStringList{Text(r.Name)});
      item->setData(0, kColourRole, r.Colour);
      if (r.Colour < static_cast<int>(colors_.size())) item->setIcon(0, QIcon(colors_[static_cast<std::size_t>(r.Colour)]));
      ui_->ServUsers->addTopLevelItem(item);
    }
    shown_serv_users_ = page.Users;
  }

  const std::vector<TServerRow>& servers = session_->Servers();
  // Rows are only appended, from the count already shown onward. For example, with 2 rows shown
  // and 4 servers known, rows 2 and 3 are added. Shown rows are never changed or removed here.
  for (int i = ui_->Servers->topLevelItemCount(); i < static_cast<int>(servers.size()); ++i)
    ui_->Servers->addTopLevelItem(new QTreeWidgetItem(QStringList{Text(servers[static_cast<std::size_t>(i)].Name),
                                                                  Text(servers[static_cast<std::size_t>(i)].Address)}));
}

}  // namespace quellrun
