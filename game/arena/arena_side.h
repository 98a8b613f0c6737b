// SPDX-License-Identifier: GPL-3.0-or-later
// arena_side.h -- what the host and a client both hold of the shared arena, and what the game
// reads of it: the players with their names, scores, spawn points and runs, the world with
// every trail segment, the match and round with their phase, and the round's result. The
// host decides all of it; a client holds what its host said, and its own run, which it steps
// ahead as the player steers. No sockets and no clock of its own: datagrams and the time are
// passed in.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "game/arena/arena_wire.h"
#include "game/arena/arena_world.h"
#include "game/maps/map_facts.h"

namespace quellrun {

// Milliseconds without a datagram after which a player (or, for a client, its host) counts
// as gone.
inline constexpr std::uint32_t kGoneAfterMs = 3000;
// The host waits this long for the clients' programs to join before the first countdown.
inline constexpr std::uint32_t kJoinWaitMs = 5000;
// The countdown before a round, and the time a round's result is shown.
inline constexpr std::uint32_t kCountdownMs = 3000;
inline constexpr std::uint32_t kResultMs = 3000;
// A client's steering may run this many ticks ahead of the host's clock, no more.
inline constexpr std::uint32_t kMaxTicksAhead = 3;
// A trail segment counts against a player who has not said it holds it once it is this many
// ticks old: a player cannot pass through trails by never acknowledging them.
inline constexpr std::uint32_t kHeldDeadlineTicks = 3 * kTicksPerSecond;
// Most ticks one side steps in one call, when it fell behind; the rest wait for the next.
inline constexpr std::uint32_t kMaxCatchUpTicks = 30;
// A player who is gone is sent one datagram this often at most.
inline constexpr std::uint32_t kGonePeerEveryMs = 1000;

// A datagram to send.
struct TOutgoing {
  std::uint32_t Address = 0;
  std::vector<std::uint8_t> Bytes;
};

// A player of the game.
struct TArenaPlayer {
  std::uint8_t Player = 0;
  TPlayerKind Kind = TPlayerKind::Client;
  std::string Name;
  std::uint16_t Score = 0;
  TSpawnPoint Spawn;  // tiles, this round
  TRun Run;           // this round
  bool Heard = true;  // its program is heard (the host's word)
};

class TArenaSide {
 public:
  TArenaSide(std::uint8_t self, TArenaWorld world);
  virtual ~TArenaSide() = default;
  TArenaSide(const TArenaSide&) = delete;
  TArenaSide& operator=(const TArenaSide&) = delete;

  virtual bool IsHost() const = 0;
  // A datagram that came from `address`. False when it was dropped whole: not from the peer
  // this side talks to, not authentic, seen before, malformed or against the rules. Nothing
  // changes then.
  virtual bool Receive(std::uint32_t address, std::span<const std::uint8_t> bytes, std::uint32_t nowMs) = 0;
  // The datagrams to send now.
  virtual std::vector<TOutgoing> Outgoing(std::uint32_t nowMs) = 0;
  // Steps the round to the tick due now on the host's clock, the local player steering
  // `steer` in every tick stepped (at most kMaxCatchUpTicks a call), and moves the match on.
  virtual void Advance(std::uint32_t nowMs, TSteer steer) = 0;
  // The local player leaves the game: the others are told (a host leaving ends it for all).
  virtual void Leave(std::uint32_t nowMs) = 0;
  // This side's clock reading on the host's clock.
  virtual std::uint32_t HostNow(std::uint32_t nowMs) const = 0;
  // A client that has not heard its host lately: nothing it shows is the host's word any more.
  virtual bool HostLost(std::uint32_t) const { return false; }

  std::uint8_t Self() const { return self_; }
  const std::map<std::uint8_t, TArenaPlayer>& Players() const { return players_; }
  const TArenaPlayer* Player(std::uint8_t player) const;
  const TArenaWorld& World() const { return world_; }
  TArenaPhase Phase() const { return phase_; }
  std::uint16_t Match() const { return match_; }
  std::uint16_t Round() const { return round_; }
  // Host time the phase began; a round's tick 0.
  std::uint32_t PhaseMs() const { return phaseMs_; }
  std::uint16_t Target() const { return target_; }
  const TRoundResult& Result() const { return result_; }
  std::optional<std::uint8_t> MatchWinner() const { return matchWinner_; }
  // Told of a round that is about to give way to the next, before anything of it changes.
  std::function<void(const TArenaSide&)> RoundEnding;

  // 3, 2, 1 while counting down to the round, else 0.
  int Countdown(std::uint32_t nowMs) const;
  // The round tick due at `nowMs` on the host's clock (0 before the round runs).
  std::uint32_t DueTick(std::uint32_t nowMs) const;

 protected:
  // A new round: the world without segments, every player at its spawn point heading right.
  void StartRound(std::uint16_t match, std::uint16_t round);

  std::uint8_t self_ = 0;
  TArenaWorld world_;
  std::map<std::uint8_t, TArenaPlayer> players_;
  TArenaPhase phase_ = TArenaPhase::Joining;
  std::uint16_t match_ = 0;
  std::uint16_t round_ = 0;
  std::uint32_t phaseMs_ = 0;
  std::uint16_t target_ = 0;
  TRoundResult result_;
  std::optional<std::uint8_t> matchWinner_;
};

}  // namespace quellrun
