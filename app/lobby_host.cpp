// lobby_host.cpp -- the host side of the lobby: create, announce, admit, stop, start.
#include <QTimer>

#include <memory>

#include "app/game_form.h"
#include "app/main_form.h"
#include "app/wire_text.h"
#include "ui_main_form.h"

namespace {

constexpr int kColourRole = Qt::UserRole;  // a row's colour index ("image index")

int RowColour(const QTreeWidgetItem* row) { return row->data(0, kColourRole).toInt(); }

char Digit(int colour) { return static_cast<char>('0' + colour); }

// A name that the users list can carry and a label can show on one line: not empty,
// without ";" and without control characters.
bool IsCarriableName(const std::string& name) {
  return !name.empty() && name.find(';') == std::string::npos && !HasControlCharacter(name);
}

}  // namespace

void TMainForm::AddUserRow(const QString& caption, int colour, const QString& address) {
  auto* row = new QTreeWidgetItem(QStringList{caption, address});
  row->setData(0, kColourRole, colour);
  if (colour >= 0 && colour < static_cast<int>(colors_.size())) row->setIcon(0, QIcon(colors_[static_cast<std::size_t>(colour)]));
  row->setTextAlignment(1, Qt::AlignCenter);
  ui_->Users->addTopLevelItem(row);
}

std::string TMainForm::TakenColourDigits() const {
  std::string digits;
  for (int i = 0; i < ui_->Users->topLevelItemCount(); ++i) digits += Digit(RowColour(ui_->Users->topLevelItem(i)));
  return digits;
}

TSpawnPoint TMainForm::SpawnForClients() const {
  if (lobby_.SpawnIndex >= 1 && lobby_.SpawnIndex <= lobby_.SpawnCount) return lobby_.SpawnTable[lobby_.SpawnIndex];
  return {};
}

void TMainForm::MakeClick() {
  lobby_.MapName = ui_->Maps->currentText();
  lobby_.ServerTitle = ui_->ServerName->text();
  const int colour = ui_->ColorBox->currentIndex();

  lobby_.ServerMode = true;
  ui_->Make->setEnabled(false);
  ui_->Start->setEnabled(true);
  ui_->StopServButton->setEnabled(true);
  iserv_->start();

  AddUserRow(lobby_.ServerTitle, colour, QStringLiteral("-"));
  ui_->Maps->setEnabled(false);
  ui_->ServerName->setEnabled(false);
  ui_->ColorBox->setEnabled(false);
  ui_->Samples1->setText(QStringLiteral("Игра \"%1\" создана").arg(lobby_.ServerTitle));

  // Each creation takes the next entry and the index is never reset. On a map with spawn
  // points it goes round after the last filled entry, so the host always stands on one;
  // on a map without any it still advances (round after entry 8) and the host takes
  // (0, 0), as no spawn point exists.
  const int filled = lobby_.SpawnCount > 0 ? lobby_.SpawnCount : quellrun::kMaxSpawnPoints;
  lobby_.SpawnIndex = static_cast<std::uint8_t>(lobby_.SpawnIndex < filled ? lobby_.SpawnIndex + 1 : 1);
  const TSpawnPoint taken = SpawnForClients();
  lobby_.SpawnX = taken.X;
  lobby_.SpawnY = taken.Y;
}

void TMainForm::IservTimer() { push(Message(TMessageCode::server_echo, ToWire(lobby_.ServerTitle))); }

void TMainForm::StopServButtonClick() {
  lobby_.ServerMode = false;
  ui_->Make->setEnabled(true);
  ui_->Start->setEnabled(false);
  ui_->StopServButton->setEnabled(false);
  iserv_->stop();
  for (int i = 1; i < ui_->Users->topLevelItemCount(); ++i)
    puship(Message(TMessageCode::disconnect_server), ui_->Users->topLevelItem(i)->text(1));
  ui_->Users->clear();
  ui_->Samples1->setText(QStringLiteral("Игра остановлена"));
  ui_->Maps->setEnabled(true);
  ui_->ServerName->setEnabled(true);
  ui_->ColorBox->setEnabled(true);
}

void TMainForm::StartClick() {
  StopPolling();  // the lobby reads no more messages
  hide();
  if (game_) game_->show();
  for (int i = 1; i < ui_->Users->topLevelItemCount(); ++i)
    puship(Message(TMessageCode::game_start), ui_->Users->topLevelItem(i)->text(1));
  if (game_) game_->Start(ui_->ColorBox->currentIndex(), lobby_.SpawnX * quellrun::kTileSize, lobby_.SpawnY * quellrun::kTileSize, lobby_.MapName);
}

void TMainForm::Pushmap() {
  std::string list;
  for (int i = 0; i < ui_->Users->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* row = ui_->Users->topLevelItem(i);
    list += ToWire(row->text(0));
    list += Digit(RowColour(row));
    list += ';';
  }
  const std::string message = Message(TMessageCode::user_map, list);
  for (int i = 1; i < ui_->Users->topLevelItemCount(); ++i) puship(message, ui_->Users->topLevelItem(i)->text(1));
}

void TMainForm::OnUserEcho(const std::string&, const QString& from) { puship(ToWire(lobby_.ServerTitle), from); }

void TMainForm::OnConnectUser(const std::string& payload, const QString& from) {
  if (ui_->Users->topLevelItemCount() >= lobby_.SpawnCount) {
    puship(Message(TMessageCode::err_max_players), from);
    return;
  }
  // A name the users list could not carry is refused as not allowed.
  if (!IsCarriableName(payload)) {
    puship(Message(TMessageCode::err_bad_name), from);
    return;
  }
  const QString name = FromWire(payload);
  for (int i = 0; i < ui_->Users->topLevelItemCount(); ++i) {
    if (ui_->Users->topLevelItem(i)->text(0) == name) {
      puship(Message(TMessageCode::err_name_used), from);
      return;
    }
  }
  const TSpawnPoint spawn = SpawnForClients();
  puship(Message(TMessageCode::you_connected, TakenColourDigits() + ";" + ToWire(lobby_.MapName) + ";" +
                                                  std::to_string(spawn.X) + ";" + std::to_string(spawn.Y)),
         from);
}

void TMainForm::OnConnectUserOk(const std::string& payload, const QString& from) {
  // Name and one colour digit 0 to 7; anything else is not a join and changes nothing.
  if (payload.size() < 2) return;
  const char digit = payload.back();
  if (digit < '0' || digit > '7') return;
  const std::string wireName = payload.substr(0, payload.size() - 1);
  if (!IsCarriableName(wireName)) return;
  const int colour = digit - '0';

  for (int i = 0; i < ui_->Users->topLevelItemCount(); ++i) {
    if (RowColour(ui_->Users->topLevelItem(i)) == colour) {
      puship(Message(TMessageCode::err_colour_used, TakenColourDigits()), from);
      return;
    }
  }
  const QString name = FromWire(wireName);
  AddUserRow(name, colour, from);
  ui_->Samples1->setText(QStringLiteral("Клиент \"%1\" подключился").arg(name));
  Pushmap();
}

void TMainForm::OnDisconnectUser(const std::string& payload, const QString& from) {
  // Only the client itself can take its row away: name and address must both match.
  const QString name = FromWire(payload);
  bool removed = false;
  for (int i = ui_->Users->topLevelItemCount() - 1; i >= 1; --i) {
    const QTreeWidgetItem* row = ui_->Users->topLevelItem(i);
    if (row->text(0) == name && row->text(1) == from) {
      std::unique_ptr<QTreeWidgetItem>(ui_->Users->takeTopLevelItem(i));
      removed = true;
    }
  }
  ui_->Samples1->setText(QStringLiteral("Клиент отключился"));
  if (removed) Pushmap();  // the clients that stay see the list without the one that left
}
