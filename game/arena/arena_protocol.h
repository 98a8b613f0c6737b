// SPDX-License-Identifier: GPL-3.0-or-later
// arena_protocol.h -- the shared arena's datagrams: what players tell each other during a
// game (vehicles, trail segments, explosions, acknowledgements, the roster), their binary
// encoding and a parser that accepts a datagram whole or not at all.
//
// Every datagram is at most kArenaMaxDatagram bytes, little-endian throughout:
//   "QRA" 1           magic and version (4 bytes)
//   game id           u32, chosen by the host when the game starts
//   sender            u8, the sending player (its colour index, 0..7)
//   sender tick       u32, the sender's game tick when it sent
//   flags             u8 (kFlagHasRoster: the sender knows the roster)
//   present mask      u8, players the sender has heard from lately (bit p: player p)
//   ack mask          u8, then one u32 per set bit in player order: for each player, how
//                     many of that player's events the sender holds without a gap
//   vehicle count     u8, then per vehicle: player u8, tick u32, x f64, y f64, turn i32
//   run count         u8, then per run: owner u8, first seq u32, count u8, and per event:
//                     kind u8, tick u32, x f64, y f64 (seq numbers follow on in the run)
//   roster count      u8, then per player: player u8, name length u8, name bytes (UTF-8)
// Doubles travel as their IEEE-754 bit patterns, so a position arrives bit for bit.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/rules.h"

namespace quellrun::arena {

inline constexpr std::uint16_t kArenaPort = 21667;
inline constexpr std::size_t kArenaMaxDatagram = 1200;
inline constexpr std::size_t kArenaMaxNameBytes = 48;
// Coordinates beyond this are refused: no honest game gets near them, and they keep a
// hostile value away from integer conversions in drawing.
inline constexpr double kArenaMaxCoordinate = 1.0e9;

inline constexpr std::uint8_t kFlagHasRoster = 1;

// What a player's event stream holds: the trail segments it laid and its explosion.
enum class TEventKind : std::uint8_t { Segment = 1, Boom = 2 };

// One event of a player's stream. Seq numbers start at 1 and follow on without gaps.
struct TEvent {
  std::uint32_t Seq = 0;
  TEventKind Kind = TEventKind::Segment;
  std::uint32_t Tick = 0;  // the owner's game tick when it happened
  double X = 0;            // the sprite's top-left corner in world pixels
  double Y = 0;
  bool operator==(const TEvent&) const = default;
};

// A run of consecutive events of one owner.
struct TEventRun {
  std::uint8_t Owner = 0;
  std::vector<TEvent> Events;  // Seq, Seq + 1, ...
  bool operator==(const TEventRun&) const = default;
};

// A vehicle's state at one tick of its owner.
struct TVehicleReport {
  std::uint8_t Player = 0;
  std::uint32_t Tick = 0;
  double X = 0;
  double Y = 0;
  std::int32_t Turn = 0;
  bool operator==(const TVehicleReport&) const = default;
};

struct TRosterEntry {
  std::uint8_t Player = 0;
  std::string Name;  // UTF-8, at most kArenaMaxNameBytes bytes, no control characters
  bool operator==(const TRosterEntry&) const = default;
};

// One datagram, decoded.
struct TArenaMessage {
  std::uint32_t GameId = 0;
  std::uint8_t Sender = 0;
  std::uint32_t SenderTick = 0;
  std::uint8_t Flags = 0;
  std::uint8_t Present = 0;
  // Acks[p]: events of player p held without a gap; present for the players of AckMask.
  std::uint8_t AckMask = 0;
  std::array<std::uint32_t, kPlayerCount> Acks{};
  std::vector<TVehicleReport> Vehicles;
  std::vector<TEventRun> Runs;
  std::vector<TRosterEntry> Roster;
  bool operator==(const TArenaMessage&) const = default;
};

// Bytes of a datagram with no vehicles, runs or roster entries, for the given ack mask.
std::size_t BaseSize(std::uint8_t ackMask);
inline constexpr std::size_t kVehicleBytes = 1 + 4 + 8 + 8 + 4;
inline constexpr std::size_t kRunHeaderBytes = 1 + 4 + 1;
inline constexpr std::size_t kEventBytes = 1 + 4 + 8 + 8;
std::size_t RosterEntryBytes(const TRosterEntry& entry);

// The encoded size of `message`.
std::size_t EncodedSize(const TArenaMessage& message);

// Encodes a message; an empty result when it would exceed kArenaMaxDatagram or break a
// rule the parser enforces (callers build messages within the budget with the sizes above).
std::vector<std::uint8_t> Encode(const TArenaMessage& message);

// Parses a datagram. Refuses (nullopt) anything that does not follow the format whole:
// wrong magic or version, a size above kArenaMaxDatagram, truncation or trailing bytes, a
// player number of 8 or more, a player twice among the vehicles or the roster, an ack for a
// player outside the mask, an event run that is empty, starts at seq 0 or wraps, an unknown
// event kind, a coordinate that is not finite or beyond kArenaMaxCoordinate, a name that is
// empty, too long, not UTF-8 or holds control characters.
std::optional<TArenaMessage> Parse(const std::uint8_t* data, std::size_t size);

// True when `name` may travel in a roster entry.
bool IsValidRosterName(std::string_view name);
// Cuts a player's name to something that may travel: control characters become spaces,
// the UTF-8 text is cut at a character boundary to kArenaMaxNameBytes, and an empty name
// becomes "?".
std::string RosterName(std::string_view name);

}  // namespace quellrun::arena
