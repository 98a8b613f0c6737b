// SPDX-License-Identifier: GPL-3.0-or-later
// lobby_session.h -- the lobby session without widgets: the shared lobby state, the host's
// players as data, the host and client sides, and the dispatcher, which applies the rule
// "only the own server may answer a join" in one place. The lobby window renders the two
// pages from here and feeds in what the user does. Texts are UTF-8; the wire is
// Windows-1251 and is converted here.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "game/arena/arena_client.h"
#include "game/arena/computer_strength.h"
#include "game/arena/arena_seal.h"
#include "lobby/lobby_messages.h"
#include "game/maps/map_facts.h"


namespace quellrun {

// The lobby's shared values; all start zero, false or empty.
struct TLobbyState {
  bool ServerMode = false;
  std::string ServerTitle;
  std::string MapName;
  std::int32_t SpawnX = 0;
  std::int32_t SpawnY = 0;
  // Entries 1 to 8 hold spawn points; entry 0 stands for "no entry taken yet" and holds (0, 0).
  std::array<TSpawnPoint, quellrun::kSpawnTableSize> SpawnTable{};
  std::uint8_t SpawnCount = 0;
  std::uint8_t SpawnIndex = 0;
  std::string TakenColours;
  bool ColourPicked = false;
};

// One participant of a served game.
struct TPlayer {
  std::string Name;
  int Colour = 0;
  std::string Address;  // dotted text; "-" for the host's own row, empty for a computer's
  bool Computer = false;  // a computer opponent: no lobby message ever goes to it
  bool operator==(const TPlayer&) const = default;
};

// The create page: what is enabled, whether the game is announced, the status line.
struct THostPageState {
  bool MakeEnabled = false;
  bool StartEnabled = false;
  bool StopEnabled = false;
  bool ChoicesEnabled = true;  // the map, server name and colour boxes, the arena check box
  // "Общая арена": the players share one arena and see and meet each other's trails. Read
  // when the game is created and fixed while it exists.
  bool Announcing = false;     // the presence broadcast timer runs
  bool SharedArena = true;
  // A shared arena's match, fixed with it: the points per opponent that win it, and the
  // computer opponents (how many, how strong).
  int PointsPerOpponent = 10;
  int Computers = 0;
  TStrength Strength = TStrength::Medium;
  std::string Status;
};

// A server heard announcing itself.
struct TServerRow {
  std::string Name;  // as shown: control characters made spaces
  std::string Address;
  bool operator==(const TServerRow&) const = default;
};

// Items of the client's colour box: a colour index, or one of these two.
constexpr int kNotConnectedItem = -1;
constexpr int kRandomItem = kPlayerCount;

// The join page: what is enabled, the colour box's items, the status line, the users list.
struct TJoinPageState {
  bool AddressEnabled = true;
  bool NameEnabled = true;
  bool ColourEnabled = false;
  bool ConnectEnabled = false;
  bool DisconnectEnabled = false;
  bool ServersClickable = true;
  std::vector<int> ColourItems = {kNotConnectedItem};
  int ColourSelected = 0;  // position in ColourItems, -1 for none
  std::string Status;
  TUserRows Users;  // names as the server sent them, decoded
};

class TLobbySession {
 public:
  struct THooks {
    // A message to every lobby, or to one address (dotted text).
    std::function<void(const std::string& message)> Push;
    std::function<void(const std::string& message, const std::string& address)> PushIp;
    // A received chat line (UTF-8).
    std::function<void(const std::string& line)> ChatLine;
    // The launch: stop reading the network and swap the lobby for the game window, then
    // start the game with the participant's colour, the spawn point in pixels and the map.
    std::function<void()> LeaveLobby;
    std::function<void(int colour, std::int32_t x, std::int32_t y, const std::string& map)> StartGame;
  };

  explicit TLobbySession(THooks hooks);

  TLobbyState& Lobby() { return lobby_; }
  const TLobbyState& Lobby() const { return lobby_; }
  const std::vector<TPlayer>& Users() const { return users_; }
  THostPageState& Host() { return host_; }
  TJoinPageState& Join() { return join_; }
  const std::vector<TServerRow>& Servers() const { return servers_; }
  int HostColour() const { return host_colour_; }
  // The most rows the servers list holds; further announced names are not listed.
  static constexpr std::size_t kMaxServers = 256;

  // For a game played across the network: on a host, the client rows (name, address,
  // colour) and the computer opponents' rows; on a client, the address of the server it
  // joins, while a join is under way.
  std::vector<TPlayer> ClientPlayers() const;
  std::vector<TPlayer> ComputerPlayers() const;
  std::optional<std::string> ServerAddress() const;
  // The host's game is played in a shared arena (chosen when it was created).
  bool SharedArenaGame() const { return lobby_.ServerMode && arena_; }
  // A host's shared arena as its game starts: the game id, and a key pair for each client row,
  // whose public key went to that client alone, in its start message.
  struct TArenaLaunch {
    std::uint32_t GameId = 0;
    std::vector<std::pair<TPlayer, TArenaKeyPair>> Clients;
  };
  const std::optional<TArenaLaunch>& ArenaLaunch() const { return arena_launch_; }
  // A client's invitation to its host's shared arena, when its start message carried one.
  const std::optional<TArenaInvitation>& Invitation() const { return invitation_; }
  // The client's own name, as typed on the join page.
  const std::string& ClientName() const { return name_; }

  // Random choices (colour and map): uniform in 0 .. count - 1.
  int RandomIndex(int count);
  void SeedRandom(std::uint32_t seed) { random_.seed(seed); }

  // Lobby verbs: dispatch a received message (wire bytes) from a dotted address.
  void OnPush(const std::string& message, const std::string& from);

  // The map chosen on the create page: its spawn points fill the table.
  void SetMap(const std::vector<TSpawnPoint>& spawns);
  // How many computer opponents the chosen map has room for: a spawn point and a colour for
  // each besides the host's.
  int ComputerRoom() const;
  // Enabling rules, given whether the user has filled the fields they look at.
  void CanStart(bool nameSet, bool mapSet, bool colourSet);
  void CanConnect();

  // Host side.
  void MakeClick(const std::string& map, const std::string& title, int colour);
  void IservTimer();
  void StopServButtonClick();
  void StartClick();
  void Pushmap();
  // A shared arena's game was left and the lobby is back: no start message goes out again,
  // and the next start makes everything of its arena anew.
  void GameLeft();

  // Client side. The address and name are the texts of the join page's two edits.
  void SetJoinFields(const std::string& address, const std::string& name);
  // The address of servers row `row`, when the list may be clicked.
  std::optional<std::string> ServersClick(int row) const;
  void ConnectBClick();
  void DisConnectBClick();
  void ClientColorChange(int selected);
  void ClientColorContextPopup();
  // The colour the client joins with: the selected item's colour, nothing when none is.
  std::optional<int> ClientColour() const;
  // The colour the player picked last (this run or an earlier one; -1 none): when a server
  // admits the client and lists it as free, it is picked for the player, who may still
  // pick another before the second press.
  void SetPreferredColour(int colour) { preferred_colour_ = colour >= 0 && colour < kPlayerCount ? colour : -1; }
  int PreferredColour() const { return preferred_colour_; }

 private:
  // Handlers of the dispatcher; payloads are wire bytes.
  void OnUserEcho(const std::string& from);
  void OnServerEcho(const std::string& payload, const std::string& from);
  void OnConnectUser(const std::string& payload, const std::string& from);
  void OnConnectUserOk(const std::string& payload, const std::string& from);
  void OnDisconnectUser(const std::string& payload, const std::string& from);
  void OnYouConnected(const std::string& payload);
  void OnRefusal(TMessageCode code, const std::string& payload);
  void OnUserMap(const std::string& payload);
  void OnDisconnectServer();
  void OnGameStart(const std::string& payload);
  // True when `from` is the server this lobby joins (the address it sent the join to) and
  // a join is under way.
  bool FromOwnServer(const std::string& from) const;
  // The one launch: leave the lobby, tell each client (its address and the start message's
  // payload), start the game in `colour`.
  void Launch(int colour, const std::vector<std::pair<std::string, std::string>>& clients);
  // What the start message tells each client row: its address and payload (an invitation to
  // the shared arena, or nothing).
  std::vector<std::pair<std::string, std::string>> StartMessages() const;

  TSpawnPoint SpawnForClients() const;
  // The spawn point told to the client at `address`: the host's own without a shared arena
  // (every game is played apart); in one, a spawn point of its own (see spawn_entries_).
  TSpawnPoint SpawnForClient(const std::string& address);
  std::string TakenColourDigits() const;
  void FillClientColours(const std::string& taken);
  void ShowJoinUnderWay();
  // The join page back to "not joined": the edits and connect enabled, the users list empty.
  void ShowNotJoined(bool colourEnabled, const char* status);
  void PushIp(const std::string& message, const std::string& address);

  THooks hooks_;
  TLobbyState lobby_;
  std::vector<TPlayer> users_;
  int host_colour_ = 0;
  THostPageState host_;
  TJoinPageState join_;
  std::vector<TServerRow> servers_;
  std::string address_;  // the join page's address edit
  std::string name_;     // the join page's name edit
  static constexpr int kStartRepeats = 2;
  int start_repeats_ = 0;  // presence ticks still to send game_start again on
  int preferred_colour_ = -1;
  bool arena_ = false;  // the game was created with a shared arena
  std::optional<TArenaLaunch> arena_launch_;
  std::optional<TArenaInvitation> invitation_;
  // In a shared arena each player starts on a spawn point of its own: the host on the entry
  // it took, and each address asking to join on the first entry after it (going round the
  // filled entries) that no other client holds, preferring rows no other player starts on.
  // By address; released when its row goes.
  std::map<std::string, int> spawn_entries_;
  std::mt19937 random_;
};

}  // namespace quellrun
