// SPDX-License-Identifier: GPL-3.0-or-later
// arena_side.cpp -- the shared view of the arena: rounds, the countdown, the due tick.
#include "game/arena/arena_side.h"

namespace quellrun {

TArenaSide::TArenaSide(std::uint8_t self, TArenaWorld world) : self_(self), world_(std::move(world)) {}

const TArenaPlayer* TArenaSide::Player(std::uint8_t player) const {
  const auto p = players_.find(player);
  // The pointer is into the map node, which std::map keeps in place while the entry exists.
  return p == players_.end() ? nullptr : &p->second;
}

int TArenaSide::Countdown(std::uint32_t nowMs) const {
  if (phase_ != TArenaPhase::Countdown) return 0;
  // The subtraction is done unsigned and then read as signed, so a wrapped host clock still gives
  // the right sign for gaps under 2^31 ms.
  const auto left = static_cast<std::int32_t>(phaseMs_ - HostNow(nowMs));
  if (left <= 0) return 0;
  // Rounds up: 2001 ms left shows 3, 2000 shows 2, and 1 ms shows 1.
  return static_cast<int>((left + 999) / 1000);
}

std::uint32_t TArenaSide::DueTick(std::uint32_t nowMs) const {
  if (phase_ != TArenaPhase::Running) return 0;
  const auto since = static_cast<std::int32_t>(HostNow(nowMs) - phaseMs_);
  if (since <= 0) return 0;
  // Widened to 64 bits before the multiplication so that it cannot overflow; the division floors,
  // so a tick becomes due only once its time has fully passed.
  return static_cast<std::uint32_t>(static_cast<std::int64_t>(since) * kTicksPerSecond / 1000);
}

void TArenaSide::StartRound(std::uint16_t match, std::uint16_t round) {
  match_ = match;
  round_ = round;
  result_ = {};
  // Segments are cleared before the players are placed, so no trail of the last round survives.
  world_.ClearSegments();
  for (auto& [colour, p] : players_) {
    // A player who is Out stays out in the new round; every other fate is reset.
    const TFate fate = p.Run.Fate.Kind == TFateKind::Out ? p.Run.Fate : TFate{};
    p.Run = TRun{};
    p.Run.Fate = fate;
    // Spawn tiles become world coordinates through kTileSize; the last two fields start at zero.
    p.Run.Vehicle = TVehicleState{static_cast<double>(p.Spawn.X) * kTileSize, static_cast<double>(p.Spawn.Y) * kTileSize, 0, 0};
  }
}

}  // namespace quellrun
