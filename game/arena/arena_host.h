// SPDX-License-Identifier: GPL-3.0-or-later
// arena_host.h -- the host's side of the shared arena: the one judge and the one clock. Each
// client speaks only through keys it shares with the host alone; the host replays every
// client's steering by the rules from the spawn point it gave, explodes a vehicle where the
// rules say, decides every fate, every round's result, the scores and the match, and relays
// each player's judged steering to the others. Computer players are players whose steering
// the host writes, under the same rules.
#pragma once
#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "game/arena/arena_side.h"
#include "game/arena/computer_driver.h"

namespace quellrun {

struct TArenaClientSeat {
  std::uint8_t Player = 0;
  std::string Name;
  std::uint32_t Address = 0;  // IPv4, host byte order
  TArenaKeyPair Keys;         // the host's pair for this client alone
};

struct TArenaComputerSeat {
  std::uint8_t Player = 0;
  std::string Name;
  std::shared_ptr<TComputerDriver> Driver;
};

struct TArenaHostSetup {
  std::uint32_t GameId = 0;
  std::uint8_t Self = 0;
  std::string SelfName;
  std::vector<TArenaClientSeat> Clients;
  std::vector<TArenaComputerSeat> Computers;
  std::vector<TSpawnPoint> Spawns;       // the map's spawn points, in tiles
  std::uint16_t PointsPerOpponent = 10;  // the match's target is this times the opponents
};

class TArenaHost : public TArenaSide {
 public:
  // The game starts now: the host waits for the clients' programs to join the arena.
  TArenaHost(TArenaHostSetup setup, TArenaWorld world, std::uint32_t nowMs);

  bool IsHost() const override { return true; }
  bool Receive(std::uint32_t address, std::span<const std::uint8_t> bytes, std::uint32_t nowMs) override;
  std::vector<TOutgoing> Outgoing(std::uint32_t nowMs) override;
  void Advance(std::uint32_t nowMs, TSteer steer) override;
  void Leave(std::uint32_t nowMs) override;
  std::uint32_t HostNow(std::uint32_t nowMs) const override { return nowMs; }

  // After a match: another one with every player still in the game.
  void StartAnotherMatch(std::uint32_t nowMs);
  // True while a client's program is heard (it joined and has spoken lately).
  bool Heard(std::uint8_t player, std::uint32_t nowMs) const;

 private:
  struct TClientLink {
    TArenaClientSeat Seat;
    std::optional<TArenaSessionKeys> Keys;  // bound by the first authentic datagram
    TReplayWindow Window;
    std::uint64_t SendCounter = 0;
    std::uint32_t LastHeardMs = 0;
    std::uint32_t LastSentMs = 0;
    std::uint32_t PingMs = 0;          // its latest ping, and when it came
    std::uint32_t PingArrivedMs = 0;
    std::uint16_t RosterHeld = 0;
    std::array<std::uint32_t, kPlayerCount> Held{};  // ticks of each stream it holds
    // Since which of its ticks it held how many ticks of each stream: a segment counts
    // against it from the first of its ticks at which it held it.
    std::array<std::deque<std::pair<std::uint32_t, std::uint32_t>>, kPlayerCount> HeldSince;
    std::vector<TSteer> Ahead;       // steering received, not yet judged
    std::uint32_t ExplodedAt = 0;    // the tick it said its vehicle exploded in
    bool Left = false;
  };

  // Checks a client's message against the rules and takes it; false (nothing changed) when
  // any of it breaks them.
  bool Take(TClientLink& link, const TClientMessage& m, std::uint32_t nowMs);
  // Replays the client's steering received so far, judging every tick.
  void Judge(TClientLink& link);
  // True when segment `s` counts against client `link`'s vehicle at its tick `tick`.
  bool CountsAgainst(const TClientLink& link, const TSegment& s, std::uint32_t tick) const;
  void StepLocalAndComputers(std::uint32_t due, TSteer steer);
  void MarkGone(std::uint32_t nowMs);
  void JudgeRound(std::uint32_t nowMs);
  void NextRound(std::uint32_t nowMs);
  void StartMatch(std::uint32_t nowMs);
  void BeginCountdown(std::uint32_t nowMs);
  bool EveryoneHoldsTheRound(std::uint32_t nowMs) const;
  std::vector<std::uint8_t> Datagram(TClientLink& link, std::uint32_t nowMs);
  std::uint32_t TickAt(std::uint32_t ms) const;

  TArenaHostSetup setup_;
  std::vector<TClientLink> clients_;
  std::uint32_t startedMs_ = 0;
  std::uint32_t stepped_ = 0;  // the round tick the host's own vehicle and computers reached
  std::uint16_t rosterVersion_ = 1;
};

}  // namespace quellrun
