// SPDX-License-Identifier: GPL-3.0-or-later
// lobby_messages.cpp -- parsing and encoding of the lobby's payloads.
#include "lobby/lobby_messages.h"

#include <charconv>

#include "game/maps/map_facts.h"
#include "lobby/wire_text.h"

namespace quellrun {

namespace {

// A decimal integer with an optional leading minus sign, the whole text, in 32-bit range.
std::optional<std::int32_t> ParseInteger(std::string_view text) {
  std::int32_t value = 0;
  if (text.empty() || text.front() == '+') return std::nullopt;
  const char* end = text.data() + text.size();
  // ptr != end refuses trailing text such as "12 ". A value outside 32-bit range reports an error
  // rather than wrapping.
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// The text before the first ";" of `rest`, which then holds what follows it; nothing
// when `rest` has no ";".
std::optional<std::string_view> TakeField(std::string_view& rest) {
  // "a;b" yields "a" and leaves "b"; "a;" yields "a" and leaves "".
  const std::size_t at = rest.find(';');
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view field = rest.substr(0, at);
  rest.remove_prefix(at + 1);
  return field;
}

}  // namespace

std::string Message(TMessageCode code, std::string_view payload) {
  std::string m(1, static_cast<char>(code));
  m += payload;
  return m;
}

// No range check: callers pass 0 to kPlayerCount - 1.
char ColourDigit(int colour) { return static_cast<char>('0' + colour); }

std::optional<int> ColourOfDigit(char digit) {
  if (digit < '0' || digit >= '0' + kPlayerCount) return std::nullopt;
  return digit - '0';
}

bool IsCarriableName(std::string_view name) {
  // The ';' test runs on the wire bytes, the control character test on the decoded text.
  return !name.empty() && name.find(';') == std::string_view::npos && !HasControlCharacter(FromWire(name));
}

// An empty payload passes as an empty string, meaning no colour is taken.
std::optional<std::string> ParseColourDigits(std::string_view payload) {
  for (const char c : payload)
    if (!ColourOfDigit(c)) return std::nullopt;
  return std::string(payload);
}

std::optional<TAdmission> ParseYouConnected(std::string_view payload) {
  std::string_view rest = payload;
  const auto taken = TakeField(rest);
  // Each field is taken only if the one before was. Y is whatever follows the third ';'. So
  // "01;m.map;3;4" reads as colours "01", map "m.map", X 3 and Y 4, while a further ";5" makes Y
  // fail to parse.
  const auto map = taken ? TakeField(rest) : std::nullopt;
  const auto x = map ? TakeField(rest) : std::nullopt;
  if (!x || !ParseColourDigits(*taken) || !quellrun::IsPlainMapFileName(*map)) return std::nullopt;
  const auto spawnX = ParseInteger(*x);
  const auto spawnY = ParseInteger(rest);
  if (!spawnX || !spawnY) return std::nullopt;
  return TAdmission{std::string(*taken), std::string(*map), *spawnX, *spawnY};
}

std::string EncodeYouConnected(const TAdmission& a) {
  return a.TakenColours + ";" + a.MapName + ";" + std::to_string(a.SpawnX) + ";" + std::to_string(a.SpawnY);
}

std::optional<TJoinRequest> ParseConnectUserOk(std::string_view payload) {
  // At least one name byte plus the digit is needed. Only the last byte is the colour, so "Ann23"
  // is name "Ann2" with colour 3.
  if (payload.size() < 2) return std::nullopt;
  const auto colour = ColourOfDigit(payload.back());
  const std::string_view name = payload.substr(0, payload.size() - 1);
  if (!colour || !IsCarriableName(name)) return std::nullopt;
  return TJoinRequest{std::string(name), *colour};
}

std::string EncodeConnectUserOk(const TJoinRequest& join) { return join.Name + ColourDigit(join.Colour); }

std::optional<TUserRows> ParseUserMap(std::string_view payload) {
  TUserRows rows;
  std::string_view rest = payload;
  // An empty payload is an empty list. "Host0;Ann5;" gives two rows, and text after the last ';'
  // fails TakeField.
  while (!rest.empty()) {
    const auto row = TakeField(rest);
    if (!row) return std::nullopt;
    // Any name but an empty one: a server's list is shown as it came, made safe to show.
    const auto colour = row->empty() ? std::nullopt : ColourOfDigit(row->back());
    if (!colour || row->size() < 2) return std::nullopt;
    rows.push_back({std::string(row->substr(0, row->size() - 1)), *colour});
  }
  return rows;
}

std::string EncodeUserMap(const TUserRows& rows) {
  std::string list;
  // Every row, the last included, ends in ';' as ParseUserMap requires.
  for (const TJoinRequest& r : rows) list += EncodeConnectUserOk(r) + ";";
  return list;
}

}  // namespace quellrun
