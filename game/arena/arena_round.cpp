// SPDX-License-Identifier: GPL-3.0-or-later
// arena_round.cpp -- the winner rule of a shared-arena round.
#include "game/arena/arena_round.h"

#include <algorithm>

namespace quellrun::arena {

TRoundResult JudgeRound(const std::vector<TStanding>& players) {
  // Fewer than two players keeps the round open, so a lone player's round never ends through this
  // function.
  if (players.size() < 2) return {};
  const TStanding* driving = nullptr;
  int drivingCount = 0;
  bool anyExploded = false;
  std::uint32_t lastExplosion = 0;
  for (const TStanding& p : players) {
    if (p.Exploded) {
      // The first explosion's tick is taken as it is and later ones by maximum; anyExploded, not a
      // zero tick, tells whether lastExplosion holds a value yet, since an explosion in tick 0 is
      // possible.
      lastExplosion = anyExploded ? std::max(lastExplosion, p.ExplodedTick) : p.ExplodedTick;
      anyExploded = true;
    } else if (!p.Gone) {
      driving = &p;
      ++drivingCount;
    }
  }
  if (drivingCount >= 2) return {};
  if (drivingCount == 1) {
    // For example, with the latest explosion in tick 40, a survivor known through tick 41 wins,
    // while one known only through tick 40 leaves the round open.
    if (!anyExploded || driving->LastTick > lastExplosion) return {TRoundOutcome::Winner, driving->Player};
    return {};
  }
  if (!anyExploded) return {TRoundOutcome::Draw, 0};
  const TStanding* last = nullptr;
  int lastCount = 0;
  for (const TStanding& p : players) {
    if (p.Exploded && p.ExplodedTick == lastExplosion) {
      last = &p;
      ++lastCount;
    }
  }
  // For example, explosions in ticks 30, 52 and 52 make lastCount 2, so the round is a draw.
  if (lastCount == 1) return {TRoundOutcome::Winner, last->Player};
  return {TRoundOutcome::Draw, 0};
}

}  // namespace quellrun::arena
