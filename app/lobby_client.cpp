// lobby_client.cpp -- the client side of the lobby: discover servers, join in two steps, leave.
#include <QRegularExpressionValidator>
#include <QTimer>

#include <charconv>
#include <optional>

#include "app/game_form.h"
#include "app/main_form.h"
#include "app/wire_text.h"
#include "net/l_net.h"
#include "ui_main_form.h"

namespace {

constexpr int kColourRole = Qt::UserRole;

// A decimal integer with an optional leading minus sign, the whole text, in 32-bit range.
std::optional<std::int32_t> ParseInteger(std::string_view text) {
  std::int32_t value = 0;
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  if (text.empty() || text.front() == '+') return std::nullopt;
  const auto [ptr, ec] = std::from_chars(begin, end, value);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// Colour digits as servers send them: nothing but "0" to "7".
bool AreColourDigits(std::string_view text) {
  for (char c : text)
    if (c < '0' || c > '7') return false;
  return true;
}

// The text before the first ";" of `rest`, which then holds what follows it; nothing
// when `rest` has no ";".
std::optional<std::string_view> TakeField(std::string_view& rest) {
  const std::size_t at = rest.find(';');
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view field = rest.substr(0, at);
  rest.remove_prefix(at + 1);
  return field;
}

}  // namespace

void TMainForm::SetUpNameEdits() {
  // A name with ";" would break the users list the server sends, so the edits refuse it.
  const QRegularExpression noSeparator(QStringLiteral("[^;]*"));
  ui_->ServerName->setValidator(new QRegularExpressionValidator(noSeparator, ui_->ServerName));
  ui_->ClientName->setValidator(new QRegularExpressionValidator(noSeparator, ui_->ClientName));
}

bool TMainForm::FromOwnServer(const QString& from) const {
  // The same parse that chose where the join was sent, so "10.1" or "10.0.0.1 " in the
  // edit still recognise replies from 10.0.0.1.
  return ui_->DisConnectB->isEnabled() && NetDestination(from.toStdString()) == NetDestination(ui_->IpEdit->text().toStdString());
}

void TMainForm::ShowJoinUnderWay() {
  ui_->DisConnectB->setEnabled(true);
  ui_->IpEdit->setEnabled(false);
  ui_->ClientName->setEnabled(false);
  ui_->ClientColor->setEnabled(false);
  ui_->ConnectB->setEnabled(false);
  AttachServersClick(false);
}

void TMainForm::FillClientColours(const std::string& taken) {
  QComboBox* box = ui_->ClientColor;
  box->clear();
  for (int colour = 0; colour < ColourNames().size(); ++colour)
    if (taken.find(static_cast<char>('0' + colour)) == std::string::npos) box->addItem(ColourNames()[colour]);
  box->addItem(kRandomColour);
  box->setCurrentIndex(-1);  // the player has not picked yet
}

void TMainForm::ServersClick() {
  const QTreeWidgetItem* row = ui_->Servers->currentItem();
  if (row && row->isSelected()) ui_->IpEdit->setText(row->text(1));
}

void TMainForm::ConnectBClick() {
  const std::string name = ToWire(ui_->ClientName->text());
  if (!lobby_.ColourPicked) {
    puship(Message(TMessageCode::connect_user, name), ui_->IpEdit->text());
    ShowJoinUnderWay();
    ui_->Samples2->setText(QStringLiteral("Подключение..."));
    return;
  }
  const int colour = ColourNames().indexOf(ui_->ClientColor->currentText());
  if (colour < 0) return;  // no colour is left to join with: nothing is sent
  puship(Message(TMessageCode::connect_user_ok, name + static_cast<char>('0' + colour)), ui_->IpEdit->text());
  // Joined: only disconnect stays enabled. After the server went away the page may come
  // here without a first press; this makes the join's widgets and sender rule hold then too.
  ShowJoinUnderWay();
  ui_->Samples2->setText(QStringLiteral("Подключились удачно"));
}

void TMainForm::DisConnectBClick() {
  ui_->DisConnectB->setEnabled(false);
  puship(Message(TMessageCode::disconnect_user, ToWire(ui_->ClientName->text())), ui_->IpEdit->text());
  ui_->IpEdit->setEnabled(true);
  ui_->ClientName->setEnabled(true);
  ui_->ClientColor->setEnabled(false);
  ui_->ConnectB->setEnabled(true);
  AttachServersClick(true);
  ui_->Samples2->setText(QStringLiteral("Отключились"));
  lobby_.ColourPicked = false;
  ui_->ServUsers->clear();
}

void TMainForm::ClientColorContextPopup() { puship(Message(TMessageCode::get_free_colors), ui_->IpEdit->text()); }

void TMainForm::OnServerEcho(const std::string& payload, const QString& from) {
  const QString name = ShownWireText(payload);
  QTreeWidget* list = ui_->Servers;
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    if (list->topLevelItem(i)->text(0) == name) return;
  if (list->topLevelItemCount() >= kMaxServers) return;  // a flood of names cannot grow the list
  list->addTopLevelItem(new QTreeWidgetItem(QStringList{name, from}));
}

void TMainForm::OnYouConnected(const std::string& payload, const QString& from) {
  if (!FromOwnServer(from)) return;
  // taken ";" map ";" X ";" Y, checked whole before anything changes.
  std::string_view rest = payload;
  const auto taken = TakeField(rest);
  const auto map = taken ? TakeField(rest) : std::nullopt;
  const auto x = map ? TakeField(rest) : std::nullopt;
  if (!x || !AreColourDigits(*taken) || !quellrun::IsPlainMapFileName(*map)) return;
  const auto spawnX = ParseInteger(*x);
  const auto spawnY = ParseInteger(rest);
  if (!spawnX || !spawnY) return;

  lobby_.TakenColours = QString::fromLatin1(taken->data(), static_cast<qsizetype>(taken->size()));
  lobby_.MapName = FromWire(*map);
  lobby_.SpawnX = *spawnX;
  lobby_.SpawnY = *spawnY;
  FillClientColours(std::string(*taken));
  ui_->Samples2->setText(QStringLiteral("Запрос принят. Выберите цвет"));
  ui_->ClientColor->setEnabled(true);
}

void TMainForm::OnRefusal(TMessageCode code, const std::string& payload, const QString& from) {
  if (!FromOwnServer(from)) return;
  switch (code) {
    case TMessageCode::err_max_players:
      ui_->Samples2->setText(QStringLiteral("Ошибка: Количество игроков максимально"));
      break;
    case TMessageCode::err_bad_name:
      ui_->Samples2->setText(QStringLiteral("Ошибка: Данное имя недопустимо"));
      break;
    case TMessageCode::err_name_used:
      ui_->Samples2->setText(QStringLiteral("Ошибка: Данное имя уже использовано"));
      break;
    case TMessageCode::err_colour_used:
      if (!AreColourDigits(payload)) return;
      ui_->Samples2->setText(QStringLiteral("Ошибка: Этот цвет уже выбран. Выберите другой"));
      FillClientColours(payload);
      ui_->ClientColor->setEnabled(true);
      break;
    default: break;
  }
}

void TMainForm::OnUserMap(const std::string& payload, const QString& from) {
  if (!FromOwnServer(from)) return;
  // Rows of name + colour digit + ";". The whole list is read first; a row that does not
  // fit (no ";" at the end, no name, no colour digit) drops the message.
  struct TRow {
    QString name;
    int colour;
  };
  std::vector<TRow> rows;
  std::string_view rest = payload;
  while (!rest.empty()) {
    const auto row = TakeField(rest);
    if (!row || row->size() < 2 || row->back() < '0' || row->back() > '7') return;
    rows.push_back({ShownWireText(row->substr(0, row->size() - 1)), row->back() - '0'});
  }
  ui_->ServUsers->clear();
  for (const TRow& r : rows) {
    auto* item = new QTreeWidgetItem(QStringList{r.name});
    item->setData(0, kColourRole, r.colour);
    if (r.colour < static_cast<int>(colors_.size())) item->setIcon(0, QIcon(colors_[static_cast<std::size_t>(r.colour)]));
    ui_->ServUsers->addTopLevelItem(item);
  }
}

void TMainForm::OnDisconnectServer(const std::string&, const QString& from) {
  if (!FromOwnServer(from) || ui_->ConnectB->isEnabled()) return;
  ui_->ServUsers->clear();
  ui_->DisConnectB->setEnabled(false);
  ui_->IpEdit->setEnabled(true);
  ui_->ClientName->setEnabled(true);
  ui_->ClientColor->setEnabled(true);
  ui_->ConnectB->setEnabled(true);
  AttachServersClick(true);
  ui_->Samples2->setText(QStringLiteral("Сервер отключился"));
  lobby_.ColourPicked = false;
}

void TMainForm::OnIReady(const std::string&, const QString& from) {
  // Leaving on request is the own server's (or the emulator's, given its address) to ask.
  if (FromOwnServer(from)) DisConnectBClick();
}

void TMainForm::OnGameStart(const std::string&, const QString& from) {
  if (!FromOwnServer(from)) return;
  StopPolling();  // not even the rest of this tick is read
  hide();
  if (game_) game_->show();
  // A lobby that never picked a colour starts in colour 0.
  const int colour = std::max(0, static_cast<int>(ColourNames().indexOf(ui_->ClientColor->currentText())));
  if (game_) game_->Start(colour, lobby_.SpawnX * quellrun::kTileSize, lobby_.SpawnY * quellrun::kTileSize, lobby_.MapName);
}
