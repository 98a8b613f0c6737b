// SPDX-License-Identifier: GPL-3.0-or-later
// arena_wire.h -- the shared arena's datagrams on UDP 21667, between the host and each of its
// clients only. Each message's fields are described once (its Fields function), and the
// encoder, the parser and the size count all walk that description. Little-endian; a
// datagram is parsed whole or not at all.
//
// Every datagram:
//   "QRA" 2          magic and version (4 bytes)
//   game id          u32, the host's choice for this game
//   kind             u8: 1 a client's first datagrams (its public key first), 2 a client's,
//                    3 the host's
//   sender           u8, the sender's colour
//   counter          u64, growing with each datagram of one direction
//   body             the message of its kind
//   tag              16 bytes, over everything before it, with the direction's key
// What travels is steering, not positions: every machine steps every vehicle by the same
// rules from the same spawn points, so trails land on the same pixels everywhere.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "game/arena/arena_seal.h"
#include "game/arena/arena_world.h"
#include "game/rules.h"

namespace quellrun {

inline constexpr std::uint16_t kArenaPort = 21667;
inline constexpr std::size_t kArenaMaxDatagram = 1200;
inline constexpr std::size_t kArenaMaxNameBytes = 48;
// The most steering ticks one run of a datagram carries.
inline constexpr std::size_t kMaxSteersPerRun = 2048;

enum class TArenaKind : std::uint8_t { Hello = 1, Client = 2, Host = 3 };

struct TArenaHeader {
  std::uint32_t GameId = 0;
  TArenaKind Kind = TArenaKind::Client;
  std::uint8_t Sender = 0;
  std::uint64_t Counter = 0;
  bool operator==(const TArenaHeader&) const = default;
};
inline constexpr std::size_t kArenaHeaderBytes = 4 + 4 + 1 + 1 + 8;

// Steering of consecutive round ticks of one player: First, First + 1, ...
struct TSteerRun {
  std::uint8_t Player = 0;
  std::uint32_t First = 1;
  std::vector<TSteer> Steers;
  bool operator==(const TSteerRun&) const = default;
};

// A client's datagram, every frame: its round, its clock for the host's echo, what it holds
// of every stream, its own steering from the first tick the host lacks, and its end.
struct TClientMessage {
  std::optional<TArenaKey> Key;  // a first datagram's: the client's public key
  std::uint16_t Match = 0;
  std::uint16_t Round = 0;
  std::uint32_t PingMs = 0;       // the client's clock as it sent
  std::uint16_t RosterHeld = 0;   // the roster version it holds
  // Since its round tick HeldFrom it has held Held[p] ticks of player p's stream (players
  // of HeldMask): a segment among them counts against it from then on.
  std::uint32_t HeldFrom = 0;
  std::uint8_t HeldMask = 0;
  std::array<std::uint32_t, kPlayerCount> Held{};
  TSteerRun Own;
  std::uint32_t ExplodedAt = 0;  // 0, or the round tick its vehicle exploded in: Own's last
  bool Leaving = false;          // its player left the game
  bool operator==(const TClientMessage&) const = default;
};

enum class TArenaPhase : std::uint8_t {
  Joining = 0,    // waiting for the clients' programs to join the arena
  Countdown = 1,  // 3, 2, 1: the round starts at PhaseMs
  Running = 2,    // round ticks count from PhaseMs
  RoundOver = 3,  // the result and the scores, for a moment
  MatchOver = 4,  // the final table; the host may start another match
  Closed = 5,     // the host left: the game is over for everyone
};
inline constexpr std::uint8_t kArenaPhaseCount = 6;

enum class TPlayerKind : std::uint8_t { Host = 0, Client = 1, Computer = 2 };

enum class TRoundOutcome : std::uint8_t { Open = 0, Winner = 1, Draw = 2 };
struct TRoundResult {
  TRoundOutcome Outcome = TRoundOutcome::Open;
  std::uint8_t Winner = 0;  // when Outcome is Winner
  bool operator==(const TRoundResult&) const = default;
};

// One player as the host tells it: its fate in this round, its score, where it starts.
struct TPlayerState {
  std::uint8_t Player = 0;
  TPlayerKind Kind = TPlayerKind::Client;
  TFate Fate;
  std::uint16_t Score = 0;
  std::int16_t SpawnX = 0;  // tiles
  std::int16_t SpawnY = 0;
  bool Heard = true;        // the host hears its program (its own, and computers', always)
  bool operator==(const TPlayerState&) const = default;
};

struct TRosterName {
  std::uint8_t Player = 0;
  std::string Name;  // UTF-8, at most kArenaMaxNameBytes, no control characters
  bool operator==(const TRosterName&) const = default;
};

// The host's datagram, every frame: its clock, the echo of the client's, the match and
// round with their phase, every player's state, the roster until the client holds it, how
// much of the client's stream it holds, and the others' steering the client lacks.
struct THostMessage {
  std::uint32_t HostMs = 0;
  std::uint32_t EchoPingMs = 0;   // the client's latest ping
  std::uint16_t EchoHoldMs = 0;   // how long the host held it before this answer
  std::uint16_t Match = 0;
  std::uint16_t Round = 0;
  TArenaPhase Phase = TArenaPhase::Joining;
  std::uint32_t PhaseMs = 0;      // host time the phase began; a round's tick 0
  std::uint16_t Target = 0;       // the score that wins the match (0: no match)
  TRoundResult Result;            // the round's, once judged
  std::uint8_t MatchWinner = 0xFF;  // in MatchOver, 0xFF for none
  std::vector<TPlayerState> Players;
  std::uint16_t RosterVersion = 0;
  std::vector<TRosterName> Roster;  // empty once the client holds RosterVersion
  std::uint32_t OwnHeld = 0;        // ticks of the client's own stream the host holds
  std::vector<TSteerRun> Runs;
  bool operator==(const THostMessage&) const = default;
};

// Encodes a datagram: the header, the body, and the tag with `key`. Empty when it would
// exceed kArenaMaxDatagram or break a rule the parser enforces.
std::vector<std::uint8_t> EncodeClient(const TArenaHeader& header, const TClientMessage& m, const TArenaKey& key);
std::vector<std::uint8_t> EncodeHost(const TArenaHeader& header, const THostMessage& m, const TArenaKey& key);
// The encoded sizes, for budgeting what a datagram takes.
std::size_t EncodedSize(const TClientMessage& m);
std::size_t EncodedSize(const THostMessage& m);
std::size_t EncodedSize(const TSteerRun& run);

// The header of a datagram of plausible size and magic; nothing otherwise. Nothing else of
// it is trusted until its tag holds (TagHoldsOn).
std::optional<TArenaHeader> PeekHeader(std::span<const std::uint8_t> datagram);
// The public key a first datagram carries (read before its tag can be checked).
std::optional<TArenaKey> PeekHelloKey(std::span<const std::uint8_t> datagram);
// True when the datagram's tag holds under `key` with the header's counter.
bool TagHoldsOn(std::span<const std::uint8_t> datagram, const TArenaKey& key);
// The body of a datagram whose tag held, parsed whole; nothing when any of it breaks the
// format: a wrong size, a player of 8 or more, a player twice, a steering value that is no
// steering, an unknown phase, kind or fate, a name too long or with control characters.
std::optional<TClientMessage> ParseClient(std::span<const std::uint8_t> datagram);
std::optional<THostMessage> ParseHost(std::span<const std::uint8_t> datagram);

// True when `name` may travel in the roster; and a player's name cut to something that may.
bool IsValidRosterName(std::string_view name);
std::string RosterName(std::string_view name);

}  // namespace quellrun
