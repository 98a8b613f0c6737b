// SPDX-License-Identifier: GPL-3.0-or-later
// arena_round_test.cpp -- the winner rule of a shared-arena round, as a table.
#include <gtest/gtest.h>

#include <vector>

#include "game/arena/arena_round.h"

using namespace quellrun::arena;

namespace {

// The helpers fill TStanding as player, exploded, explosion tick, gone, last tick. An exploded
// player's last tick is its explosion tick, and a gone player has neither tick.
TStanding Driving(std::uint8_t p, std::uint32_t lastTick) { return {p, false, 0, false, lastTick}; }
TStanding Exploded(std::uint8_t p, std::uint32_t tick) { return {p, true, tick, false, tick}; }
TStanding Gone(std::uint8_t p) { return {p, false, 0, true, 0}; }

}  // namespace

TEST(ArenaRound, TheLastVehicleLeftWinsAndASharedLastTickIsADraw) {
  const TRoundResult open{}, draw{TRoundOutcome::Draw, 0};
  const auto winner = [](std::uint8_t p) { return TRoundResult{TRoundOutcome::Winner, p}; };
  struct TCase {
    const char* what;
    std::vector<TStanding> players;
    TRoundResult expected;
  };
  // A lone driver wins only once its last known tick is past the latest explosion; an equal tick
  // keeps the round open. One player alone never gets a result, and the latest explosion or
  // explosions decide when nobody drives.
  const TCase cases[] = {
      {"alone: never decided", {Exploded(0, 50)}, open},
      {"two driving", {Driving(0, 90), Driving(1, 90)}, open},
      {"one left, past the explosion", {Driving(0, 101), Exploded(1, 100)}, winner(0)},
      {"one left, not yet known past the explosion tick", {Driving(0, 100), Exploded(1, 100)}, open},
      {"both in the same tick", {Exploded(0, 100), Exploded(1, 100)}, draw},
      {"the later explosion wins", {Exploded(0, 100), Exploded(1, 120), Exploded(2, 90)}, winner(1)},
      {"the last two together, a third earlier", {Exploded(0, 120), Exploded(1, 120), Exploded(2, 90)}, draw},
      {"the other left the game", {Driving(3, 10), Gone(5)}, winner(3)},
      {"a gone player does not keep the round open", {Driving(3, 200), Gone(5), Exploded(1, 150)}, winner(3)},
      {"two driving and one gone", {Driving(3, 200), Driving(4, 200), Gone(5)}, open},
  };
  for (const TCase& c : cases) EXPECT_EQ(JudgeRound(c.players), c.expected) << c.what;
}
