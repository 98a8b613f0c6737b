// SPDX-License-Identifier: GPL-3.0-or-later
// lobby_session.cpp -- the lobby's rules: the dispatcher, the host side (create, announce,
// admit, stop, start) and the client side (discover, join in two steps, leave).
#include "lobby/lobby_session.h"

#include <algorithm>
#include <chrono>
#include <random>

#include "lobby/wire_text.h"
#include "net/l_net.h"

namespace quellrun {

namespace {


}  // namespace

TLobbySession::TLobbySession(THooks hooks) : hooks_(std::move(hooks)) {
  random_.seed(static_cast<std::uint32_t>(std::chrono::system_clock::now().time_since_epoch().count()));
}

int TLobbySession::RandomIndex(int count) {
  if (count <= 1) return 0;
  return std::uniform_int_distribution<int>(0, count - 1)(random_);
}

void TLobbySession::PushIp(const std::string& message, const std::string& address) {
  if (hooks_.PushIp) hooks_.PushIp(message, address);
}

std::vector<TPlayer> TLobbySession::ClientPlayers() const {
  std::vector<TPlayer> out;
  for (std::size_t i = 1; i < users_.size(); ++i)
    if (!users_[i].Computer) out.push_back(users_[i]);
  return out;
}

std::vector<TPlayer> TLobbySession::ComputerPlayers() const {
  std::vector<TPlayer> out;
  for (const TPlayer& p : users_)
    if (p.Computer) out.push_back(p);
  return out;
}

std::optional<std::string> TLobbySession::ServerAddress() const {
  if (!join_.DisconnectEnabled) return std::nullopt;
  return address_;
}

// ---- dispatcher -----------------------------------------------------------------------------

bool TLobbySession::FromOwnServer(const std::string& from) const {
  // The same parse that chose where the join was sent, so "10.1" or "10.0.0.1 " in the
  // edit still recognise replies from 10.0.0.1.
  return join_.DisconnectEnabled && NetDestination(from) == NetDestination(address_);
}

void TLobbySession::OnPush(const std::string& message, const std::string& from) {
  if (message.empty()) return;
  const auto code = static_cast<TMessageCode>(static_cast<std::uint8_t>(message[0]));
  const std::string payload = message.substr(1);
  // What only the server this lobby joins may say: anyone else is not listened to.
  switch (code) {
    case TMessageCode::you_connected:
    case TMessageCode::disconnect_server:
    case TMessageCode::user_map:
    case TMessageCode::i_ready:
    case TMessageCode::game_start:
    case TMessageCode::err_max_players:
    case TMessageCode::err_bad_name:
    case TMessageCode::err_name_used:
    case TMessageCode::err_colour_used:
      if (!FromOwnServer(from)) return;
      break;
    default: break;
  }
  switch (code) {
    case TMessageCode::user_echo: return OnUserEcho(from);
    case TMessageCode::server_echo: return OnServerEcho(payload, from);
    case TMessageCode::connect_user: return OnConnectUser(payload, from);
    case TMessageCode::connect_user_ok: return OnConnectUserOk(payload, from);
    case TMessageCode::you_connected: return OnYouConnected(payload);
    case TMessageCode::disconnect_user: return OnDisconnectUser(payload, from);
    case TMessageCode::disconnect_server: return OnDisconnectServer();
    case TMessageCode::user_map: return OnUserMap(payload);
    case TMessageCode::i_ready: return DisConnectBClick();
    case TMessageCode::i_dont_ready:
      if (hooks_.ChatLine) hooks_.ChatLine(FromWire(payload));
      return;
    case TMessageCode::game_start: return OnGameStart(payload);
    case TMessageCode::err_max_players:
    case TMessageCode::err_bad_name:
    case TMessageCode::err_name_used:
    case TMessageCode::err_colour_used: return OnRefusal(code, payload);
    case TMessageCode::get_free_colors:
    case TMessageCode::user_selectcolor:
    case TMessageCode::connect_ok: return;  // no handler
  }
  // Any other code is ignored.
}

// ---- enabling rules -------------------------------------------------------------------------

void TLobbySession::CanStart(bool nameSet, bool mapSet, bool colourSet) {
  host_.MakeEnabled = nameSet && mapSet && colourSet && !lobby_.ServerMode;
}

void TLobbySession::CanConnect() {
  join_.ConnectEnabled = !address_.empty() && !name_.empty() && !join_.DisconnectEnabled;
}

// ---- host side ------------------------------------------------------------------------------

void TLobbySession::SetMap(const std::vector<TSpawnPoint>& spawns) {
  lobby_.SpawnTable = {};
  const std::size_t count = std::min<std::size_t>(spawns.size(), quellrun::kMaxSpawnPoints);
  lobby_.SpawnCount = static_cast<std::uint8_t>(count);
  for (std::size_t i = 0; i < count; ++i) lobby_.SpawnTable[i + 1] = spawns[i];
}

TSpawnPoint TLobbySession::SpawnForClients() const {
  if (lobby_.SpawnIndex >= 1 && lobby_.SpawnIndex <= lobby_.SpawnCount) return lobby_.SpawnTable[lobby_.SpawnIndex];
  return {};
}

TSpawnPoint TLobbySession::SpawnForClient(const std::string& address) {
  if (!arena_ || lobby_.SpawnCount == 0) return SpawnForClients();
  const int count = lobby_.SpawnCount;
  const int hostEntry = lobby_.SpawnIndex >= 1 && lobby_.SpawnIndex <= count ? lobby_.SpawnIndex : 0;
  if (const auto held = spawn_entries_.find(address); held != spawn_entries_.end()) return lobby_.SpawnTable[held->second];
  const auto claimed = [&](int entry) {
    if (entry == hostEntry) return true;
    for (const auto& [other, e] : spawn_entries_)
      if (e == entry) return true;
    return false;
  };
  // Everyone starts heading the same way, so a point on a row another player starts on
  // (or next to it) puts one of them straight into the other's trail: such points come
  // last.
  const auto apart = [&](int entry) {
    const std::int32_t row = lobby_.SpawnTable[entry].Y;
    for (int e = 1; e <= count; ++e)
      if (e != entry && claimed(e) && std::abs(lobby_.SpawnTable[e].Y - row) < 2) return false;
    return true;
  };
  const auto pick = [&]() -> int {
    for (const bool wantApart : {true, false})
      for (int k = 1; k <= count; ++k) {
        const int entry = (hostEntry + k - 1) % count + 1;
        if (!claimed(entry) && (!wantApart || apart(entry))) return entry;
      }
    return 0;
  };
  int entry = pick();
  if (entry == 0) {
    // Every entry is claimed: those still only asking (no row yet) give theirs up.
    std::erase_if(spawn_entries_, [&](const auto& claim) {
      return std::none_of(users_.begin(), users_.end(), [&](const TPlayer& p) { return p.Address == claim.first; });
    });
    entry = pick();
  }
  if (entry == 0) return SpawnForClients();
  spawn_entries_[address] = entry;
  return lobby_.SpawnTable[entry];
}

std::string TLobbySession::TakenColourDigits() const {
  std::string digits;
  for (const TPlayer& p : users_) digits += ColourDigit(p.Colour);
  return digits;
}

void TLobbySession::MakeClick(const std::string& map, const std::string& title, int colour) {
  lobby_.MapName = map;
  lobby_.ServerTitle = title;
  host_colour_ = colour;

  lobby_.ServerMode = true;
  arena_ = host_.SharedArena;
  spawn_entries_.clear();
  host_.MakeEnabled = false;
  host_.StartEnabled = true;
  host_.StopEnabled = true;
  host_.Announcing = true;

  users_.push_back({lobby_.ServerTitle, colour, "-"});
  // Computer opponents take the next free colours, as many as there are colours and spawn
  // points for; their names say what they are.
  if (arena_) {
    int wanted = std::clamp(host_.Computers, 0, ComputerRoom());
    for (int c = 0, n = 1; c < kPlayerCount && wanted > 0; ++c) {
      if (c == colour) continue;
      users_.push_back({"Компьютер " + std::to_string(n++), c, "", true});
      --wanted;
    }
  }
  host_.ChoicesEnabled = false;
  host_.Status = "Игра \"" + lobby_.ServerTitle + "\" создана";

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

int TLobbySession::ComputerRoom() const {
  return std::min(std::max(0, static_cast<int>(lobby_.SpawnCount) - 1), kPlayerCount - 1);
}

void TLobbySession::IservTimer() {
  if (hooks_.Push) hooks_.Push(Message(TMessageCode::server_echo, ToWire(lobby_.ServerTitle)));
  // A lost game_start would leave its client in the lobby for good: the next two presence
  // ticks after the start send it again. A client that started reads no more, so the
  // copies change nothing for one that got the first.
  if (start_repeats_ > 0) {
    --start_repeats_;
    for (const auto& [address, payload] : StartMessages()) PushIp(Message(TMessageCode::game_start, payload), address);
  }
}

void TLobbySession::StopServButtonClick() {
  lobby_.ServerMode = false;
  host_.MakeEnabled = true;
  host_.StartEnabled = false;
  host_.StopEnabled = false;
  host_.Announcing = false;
  for (const TPlayer& client : ClientPlayers()) PushIp(Message(TMessageCode::disconnect_server), client.Address);
  users_.clear();
  spawn_entries_.clear();
  host_.Status = "Игра остановлена";
  host_.ChoicesEnabled = true;
}

std::vector<std::pair<std::string, std::string>> TLobbySession::StartMessages() const {
  std::vector<std::pair<std::string, std::string>> out;
  for (const TPlayer& client : ClientPlayers()) {
    std::string payload;
    if (arena_launch_)
      for (const auto& [row, keys] : arena_launch_->Clients)
        if (row.Address == client.Address)
          payload = InvitationText(TArenaInvitation{arena_launch_->GameId, static_cast<std::uint8_t>(host_colour_), keys.Public});
    out.emplace_back(client.Address, payload);
  }
  return out;
}

void TLobbySession::Launch(int colour, const std::vector<std::pair<std::string, std::string>>& clients) {
  if (hooks_.LeaveLobby) hooks_.LeaveLobby();
  for (const auto& [address, payload] : clients) PushIp(Message(TMessageCode::game_start, payload), address);
  if (hooks_.StartGame)
    hooks_.StartGame(colour, lobby_.SpawnX * quellrun::kTileSize, lobby_.SpawnY * quellrun::kTileSize, lobby_.MapName);
}

void TLobbySession::StartClick() {
  // A shared arena: a key pair for each client row, a fresh game id; without one the start
  // message goes out bare, as lobbies that know nothing of the arena send it.
  arena_launch_.reset();
  if (arena_) {
    TArenaLaunch launch;
    launch.GameId = std::random_device{}();
    for (const TPlayer& client : ClientPlayers()) launch.Clients.emplace_back(client, TArenaKeyPair::Make());
    arena_launch_ = std::move(launch);
  }
  Launch(host_colour_, StartMessages());
  start_repeats_ = kStartRepeats;
}

void TLobbySession::GameLeft() {
  start_repeats_ = 0;
  arena_launch_.reset();
  invitation_.reset();
}

void TLobbySession::Pushmap() {
  TUserRows rows;
  for (const TPlayer& p : users_) rows.push_back({ToWire(p.Name), p.Colour});
  const std::string message = Message(TMessageCode::user_map, EncodeUserMap(rows));
  for (const TPlayer& client : ClientPlayers()) PushIp(message, client.Address);
}

void TLobbySession::OnUserEcho(const std::string& from) { PushIp(ToWire(lobby_.ServerTitle), from); }

void TLobbySession::OnConnectUser(const std::string& payload, const std::string& from) {
  if (users_.size() >= lobby_.SpawnCount) {
    PushIp(Message(TMessageCode::err_max_players), from);
    return;
  }
  // A name the users list could not carry is refused as not allowed.
  if (!IsCarriableName(payload)) {
    PushIp(Message(TMessageCode::err_bad_name), from);
    return;
  }
  const std::string name = FromWire(payload);
  for (const TPlayer& p : users_) {
    if (p.Name == name) {
      PushIp(Message(TMessageCode::err_name_used), from);
      return;
    }
  }
  const TSpawnPoint spawn = SpawnForClient(from);
  PushIp(Message(TMessageCode::you_connected,
                 EncodeYouConnected({TakenColourDigits(), ToWire(lobby_.MapName), spawn.X, spawn.Y})),
         from);
}

void TLobbySession::OnConnectUserOk(const std::string& payload, const std::string& from) {
  // Name and one colour digit 0 to 7; anything else is not a join and changes nothing.
  const auto join = ParseConnectUserOk(payload);
  if (!join) return;
  // One row per address: a client coming back (its leaving was lost) takes its old row's
  // place, and that row's colour is free for it.
  const auto sameAddress = [&](const TPlayer& p) {
    return p.Address != "-" && !p.Computer && NetDestination(p.Address) == NetDestination(from);
  };
  for (const TPlayer& p : users_) {
    if (p.Colour == join->Colour && !sameAddress(p)) {
      PushIp(Message(TMessageCode::err_colour_used, TakenColourDigits()), from);
      return;
    }
  }
  const std::string name = FromWire(join->Name);
  std::erase_if(users_, sameAddress);
  users_.push_back({name, join->Colour, from});
  host_.Status = "Клиент \"" + name + "\" подключился";
  Pushmap();
}

void TLobbySession::OnDisconnectUser(const std::string& payload, const std::string& from) {
  // Only the client itself can take its row away: name and address must both match.
  const std::string name = FromWire(payload);
  bool removed = false;
  if (!users_.empty()) {
    const auto kept = std::remove_if(users_.begin() + 1, users_.end(),
                                     [&](const TPlayer& p) { return p.Name == name && p.Address == from; });
    removed = kept != users_.end();
    users_.erase(kept, users_.end());
  }
  if (removed) spawn_entries_.erase(from);
  host_.Status = "Клиент отключился";
  if (removed) Pushmap();  // the clients that stay see the list without the one that left
}

// ---- client side ----------------------------------------------------------------------------

void TLobbySession::SetJoinFields(const std::string& address, const std::string& name) {
  address_ = address;
  name_ = name;
  CanConnect();
}

std::optional<std::string> TLobbySession::ServersClick(int row) const {
  if (!join_.ServersClickable || row < 0 || row >= static_cast<int>(servers_.size())) return std::nullopt;
  return servers_[static_cast<std::size_t>(row)].Address;
}

void TLobbySession::ShowJoinUnderWay() {
  join_.DisconnectEnabled = true;
  join_.AddressEnabled = false;
  join_.NameEnabled = false;
  join_.ColourEnabled = false;
  join_.ConnectEnabled = false;
  join_.ServersClickable = false;
}

void TLobbySession::FillClientColours(const std::string& taken) {
  join_.ColourItems.clear();
  for (int colour = 0; colour < kPlayerCount; ++colour)
    if (taken.find(ColourDigit(colour)) == std::string::npos) join_.ColourItems.push_back(colour);
  join_.ColourItems.push_back(kRandomItem);
  join_.ColourSelected = -1;  // the player has not picked yet
}

std::optional<int> TLobbySession::ClientColour() const {
  const int at = join_.ColourSelected;
  if (at < 0 || at >= static_cast<int>(join_.ColourItems.size())) return std::nullopt;
  const int item = join_.ColourItems[static_cast<std::size_t>(at)];
  if (item < 0 || item >= kPlayerCount) return std::nullopt;
  return item;
}

void TLobbySession::ConnectBClick() {
  const std::string name = ToWire(name_);
  if (!lobby_.ColourPicked) {
    PushIp(Message(TMessageCode::connect_user, name), address_);
    ShowJoinUnderWay();
    join_.Status = "Подключение...";
    return;
  }
  const auto colour = ClientColour();
  if (!colour) return;  // no colour is left to join with: nothing is sent
  PushIp(Message(TMessageCode::connect_user_ok, name + ColourDigit(*colour)), address_);
  // Joined: only disconnect stays enabled. After the server went away the page may come
  // here without a first press; this makes the join's widgets and sender rule hold then too.
  ShowJoinUnderWay();
  join_.Status = "Подключились удачно";
}

void TLobbySession::ShowNotJoined(bool colourEnabled, const char* status) {
  join_.DisconnectEnabled = false;
  join_.AddressEnabled = true;
  join_.NameEnabled = true;
  join_.ColourEnabled = colourEnabled;
  join_.ConnectEnabled = true;
  join_.ServersClickable = true;
  join_.Status = status;
  lobby_.ColourPicked = false;
  join_.Users.clear();
}

void TLobbySession::DisConnectBClick() {
  PushIp(Message(TMessageCode::disconnect_user, ToWire(name_)), address_);
  ShowNotJoined(false, "Отключились");
}

void TLobbySession::ClientColorChange(int selected) {
  join_.ColourSelected = selected;
  if (selected >= 0 && selected < static_cast<int>(join_.ColourItems.size()) &&
      join_.ColourItems[static_cast<std::size_t>(selected)] == kRandomItem)
    join_.ColourSelected = RandomIndex(static_cast<int>(join_.ColourItems.size()) - 1);
  lobby_.ColourPicked = true;
  join_.ConnectEnabled = true;
  if (const auto colour = ClientColour()) preferred_colour_ = *colour;
}

void TLobbySession::ClientColorContextPopup() { PushIp(Message(TMessageCode::get_free_colors), address_); }

void TLobbySession::OnServerEcho(const std::string& payload, const std::string& from) {
  const std::string name = ShownWireText(payload);
  for (const TServerRow& row : servers_)
    if (row.Name == name) return;
  if (servers_.size() >= kMaxServers) return;  // a flood of names cannot grow the list
  servers_.push_back({name, from});
}

void TLobbySession::OnYouConnected(const std::string& payload) {
  const auto admission = ParseYouConnected(payload);  // checked whole before anything changes
  if (!admission) return;
  lobby_.TakenColours = admission->TakenColours;
  lobby_.MapName = FromWire(admission->MapName);
  lobby_.SpawnX = admission->SpawnX;
  lobby_.SpawnY = admission->SpawnY;
  FillClientColours(admission->TakenColours);
  join_.Status = "Запрос принят. Выберите цвет";
  join_.ColourEnabled = true;
  const auto& items = join_.ColourItems;
  if (const auto at = std::find(items.begin(), items.end(), preferred_colour_); preferred_colour_ >= 0 && at != items.end())
    ClientColorChange(static_cast<int>(at - items.begin()));
}

void TLobbySession::OnRefusal(TMessageCode code, const std::string& payload) {
  switch (code) {
    case TMessageCode::err_max_players: join_.Status = "Ошибка: Количество игроков максимально"; break;
    case TMessageCode::err_bad_name: join_.Status = "Ошибка: Данное имя недопустимо"; break;
    case TMessageCode::err_name_used: join_.Status = "Ошибка: Данное имя уже использовано"; break;
    case TMessageCode::err_colour_used: {
      const auto taken = ParseColourDigits(payload);
      if (!taken) return;
      join_.Status = "Ошибка: Этот цвет уже выбран. Выберите другой";
      FillClientColours(*taken);
      join_.ColourEnabled = true;
      break;
    }
    default: break;
  }
}

void TLobbySession::OnUserMap(const std::string& payload) {
  // The whole list is read first; a row that does not fit drops the message.
  auto rows = ParseUserMap(payload);
  if (!rows) return;
  for (TJoinRequest& r : *rows) r.Name = ShownWireText(r.Name);
  join_.Users = std::move(*rows);
}

void TLobbySession::OnDisconnectServer() {
  if (join_.ConnectEnabled) return;  // only while a join is under way or done
  // Unlike the disconnect button this leaves the colour box enabled, with its last list.
  ShowNotJoined(true, "Сервер отключился");
}

void TLobbySession::OnGameStart(const std::string& payload) {
  // The payload invites the client to its host's shared arena; a bare start, or one that
  // does not read whole, starts the game alone.
  invitation_ = ParseInvitation(payload);
  // A lobby that never picked a colour starts in colour 0.
  Launch(ClientColour().value_or(0), {});
}

}  // namespace quellrun
