// SPDX-License-Identifier: GPL-3.0-or-later
// lobby_messages.h -- the lobby's message catalogue: the codes, the port, and the parsing and
// encoding of each payload. A message is Windows-1251 bytes: its first byte is the code,
// the rest the payload, fields split by ";". Parsers take a payload whole or not at all.
// No Qt here, so the parsers can be fuzzed on their own.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/rules.h"

namespace quellrun {

constexpr std::uint16_t LobbyPort = 21666;
// A lobby reads at most this many bytes of a datagram; longer messages are lost whole.
constexpr int kLobbyReceiveCapacity = 255;
// Colour indices 0 to kPlayerCount - 1 travel as one decimal digit.
using quellrun::kPlayerCount;

enum class TMessageCode : std::uint8_t {
  user_echo = 0,
  server_echo = 1,
  connect_user = 2,
  connect_user_ok = 3,
  you_connected = 4,
  get_free_colors = 5,
  disconnect_user = 6,
  disconnect_server = 7,
  user_selectcolor = 8,
  connect_ok = 9,
  user_map = 10,
  i_ready = 11,
  i_dont_ready = 12,  // a chat line
  game_start = 13,
  err_max_players = 0x81,
  err_bad_name = 0x82,
  err_name_used = 0x83,
  err_colour_used = 0x84,
};

// The message made of `code` and a payload already in wire bytes.
std::string Message(TMessageCode code, std::string_view payload = {});

// The digit of a colour index, and the index of a digit (nothing for anything but 0 to 7).
char ColourDigit(int colour);
std::optional<int> ColourOfDigit(char digit);

// A name a users list can carry and a label can show on one line: not empty, without ";"
// and without control characters.
bool IsCarriableName(std::string_view name);

// Colour digits as a server sends them (taken colours, err_colour_used): only "0" to "7".
std::optional<std::string> ParseColourDigits(std::string_view payload);

// you_connected: taken colours ";" map name ";" X ";" Y. The map name must be a plain file
// name of the maps folder; X and Y decimal integers in 32-bit range.
struct TAdmission {
  std::string TakenColours;
  std::string MapName;  // wire bytes
  std::int32_t SpawnX = 0;
  std::int32_t SpawnY = 0;
  bool operator==(const TAdmission&) const = default;
};
std::optional<TAdmission> ParseYouConnected(std::string_view payload);
std::string EncodeYouConnected(const TAdmission& admission);

// connect_user_ok: a carriable name followed by one colour digit.
struct TJoinRequest {
  std::string Name;  // wire bytes
  int Colour = 0;
  bool operator==(const TJoinRequest&) const = default;
};
std::optional<TJoinRequest> ParseConnectUserOk(std::string_view payload);
std::string EncodeConnectUserOk(const TJoinRequest& join);

// user_map: for every participant, host first, name + colour digit + ";". Every row must
// end in ";" and hold a name and a digit 0 to 7, or the whole list is refused.
using TUserRows = std::vector<TJoinRequest>;
std::optional<TUserRows> ParseUserMap(std::string_view payload);
std::string EncodeUserMap(const TUserRows& rows);

}  // namespace quellrun
