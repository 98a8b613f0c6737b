// SPDX-License-Identifier: GPL-3.0-or-later
// arena_match_test.cpp -- the host's rules of a match: who wins a round, the points of a
// round, when a match is over, and where everyone starts.
#include <gtest/gtest.h>

#include <set>

#include "game/arena/arena_match.h"

using namespace quellrun;

namespace {

TStanding Driving(std::uint8_t p, std::uint32_t ticks) { return TStanding{p, TFate{}, ticks}; }
TStanding Exploded(std::uint8_t p, std::uint32_t tick) { return TStanding{p, TFate{TFateKind::Exploded, tick}, tick}; }
TStanding Gone(std::uint8_t p, std::uint32_t tick) { return TStanding{p, TFate{TFateKind::Gone, tick}, tick}; }
TStanding Out(std::uint8_t p) { return TStanding{p, TFate{TFateKind::Out, 0}, 0}; }

TEST(ArenaMatch, TheRoundsResultAndItsPoints) {
  struct TCase {
    const char* what;
    std::vector<TStanding> players;
    TRoundResult result;
    std::vector<std::uint16_t> points;
  } cases[] = {
      {"two driving: open", {Driving(0, 50), Driving(1, 50), Exploded(2, 30)}, {}, {1, 1, 0}},
      {"exploding in turn: the last left wins once past the last explosion",
       {Exploded(0, 10), Exploded(1, 20), Driving(2, 21)}, {TRoundOutcome::Winner, 2}, {0, 1, 2}},
      {"the last left, not yet known past the last explosion: open", {Exploded(0, 10), Exploded(1, 20), Driving(2, 20)}, {}, {0, 1, 2}},
      {"two at once score nothing from each other", {Exploded(0, 10), Exploded(1, 10), Driving(2, 11)},
       {TRoundOutcome::Winner, 2}, {0, 0, 2}},
      {"all at once: a draw", {Exploded(0, 10), Exploded(1, 10), Exploded(2, 10)}, {TRoundOutcome::Draw, 0}, {0, 0, 0}},
      {"the last two at once: a draw, each scoring the first", {Exploded(0, 5), Exploded(1, 10), Exploded(2, 10)},
       {TRoundOutcome::Draw, 0}, {0, 1, 1}},
      {"none left: the last to explode wins", {Exploded(0, 5), Exploded(1, 12), Exploded(2, 10)}, {TRoundOutcome::Winner, 1}, {0, 2, 1}},
      {"a player who leaves counts as exploded where last heard", {Gone(0, 15), Exploded(1, 10), Driving(2, 16)},
       {TRoundOutcome::Winner, 2}, {1, 0, 2}},
      {"one out of the round takes no part", {Out(0), Exploded(1, 10), Driving(2, 11)}, {TRoundOutcome::Winner, 2}, {0, 0, 1}},
      {"a lone player's round never ends", {Out(0), Driving(1, 500)}, {}, {0, 0}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(JudgeRound(c.players), c.result);
    EXPECT_EQ(RoundPoints(c.players), c.points);
  }
}

TEST(ArenaMatch, AMatchEndsAtTheTargetWithALeadOfTwoOrWithOnePlayerLeft) {
  EXPECT_EQ(MatchTarget(10, 3), 20);
  EXPECT_EQ(MatchTarget(10, 2), 10);
  struct TCase {
    const char* what;
    std::vector<TMatchScore> scores;
    std::optional<std::uint8_t> winner;
  } cases[] = {
      {"below the target", {{0, 19}, {1, 4}, {2, 3}}, std::nullopt},
      {"at the target with a lead of two", {{0, 20}, {1, 18}, {2, 3}}, 0},
      {"at the target with a lead of one: on", {{0, 20}, {1, 19}, {2, 3}}, std::nullopt},
      {"both past the target together: on", {{0, 22}, {1, 22}, {2, 3}}, std::nullopt},
      {"past it, the lead made", {{0, 24}, {1, 22}, {2, 3}}, 0},
      {"a leader who left does not win", {{0, 30, true}, {1, 20}, {2, 18}}, 1},
      {"fewer than two left: the one left wins", {{0, 1, true}, {1, 0}, {2, 9, true}}, 1},
      {"nobody left", {{0, 1, true}, {1, 0, true}}, std::nullopt},
  };
  for (const TCase& c : cases) EXPECT_EQ(MatchWinner(c.scores, 20), c.winner) << c.what;
}

TEST(ArenaMatch, SpawnPointsRotateAndKeepPlayersOffEachOthersRows) {
  const std::vector<TSpawnPoint> points = {{2, 3}, {2, 9}, {2, 15}, {20, 9}};
  for (std::uint32_t round = 0; round < 8; ++round) {
    const std::vector<std::size_t> spawns = RoundSpawns(3, points, round);
    ASSERT_EQ(spawns.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = i + 1; j < 3; ++j) {
        EXPECT_NE(spawns[i], spawns[j]) << round;
        EXPECT_GE(std::abs(points[spawns[i]].Y - points[spawns[j]].Y), 2) << round;
      }
  }
  // Nobody keeps one point: over the rounds every player starts from more than one.
  for (std::size_t player = 0; player < 3; ++player) {
    std::set<std::size_t> used;
    for (std::uint32_t round = 0; round < 8; ++round) used.insert(RoundSpawns(3, points, round)[player]);
    EXPECT_GE(used.size(), 2u) << player;
  }
  // More players than points: they share.
  EXPECT_EQ(RoundSpawns(3, {{1, 1}}, 4), (std::vector<std::size_t>{0, 0, 0}));
}

}  // namespace
