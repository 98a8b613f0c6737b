// SPDX-License-Identifier: GPL-3.0-or-later
// arena_match_test.cpp -- the host's rules of a match: who wins a round, the points of a
// round, when a match is over, and where everyone starts.
#include <gtest/gtest.h>

#include <set>

#include "game/arena/arena_match.h"

using namespace quellrun;

namespace {

// Each helper builds a standing from a player number, a fate and a tick count; an exploded or gone
// player's count is the tick of its fate, and a player out of the round has zero for both.
TStanding Driving(std::uint8_t p, std::uint32_t ticks) { return TStanding{p, TFate{}, ticks}; }
TStanding Exploded(std::uint8_t p, std::uint32_t tick) { return TStanding{p, TFate{TFateKind::Exploded, tick}, tick}; }
TStanding Gone(std::uint8_t p, std::uint32_t tick) { return TStanding{p, TFate{TFateKind::Gone, tick}, tick}; }
TStanding Out(std::uint8_t p) { return TStanding{p, TFate{TFateKind::Out, 0}, 0}; }

// Each case fixes who wins and each player's points. For example, explosions at ticks 10 and 20
// with the third player at 21 give a winner and points {0, 1, 2}: each player scores one for every
// player who went before it.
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
  // SCOPED_TRACE attaches the case's description to any failure, so a failing row in the table can
  // be identified.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    // An empty TRoundResult stands for a round still open.
    EXPECT_EQ(JudgeRound(c.players), c.result);
    EXPECT_EQ(RoundPoints(c.players), c.points);
  }
}

// A match is won by reaching the target with a lead of two, unless fewer than two players are
// left. MatchTarget gives 20 for three players and 10 for two, both with 10 as the first argument.
TEST(ArenaMatch, AMatchEndsAtTheTargetWithALeadOfTwoOrWithOnePlayerLeft) {
  EXPECT_EQ(MatchTarget(10, 3), 20);
  EXPECT_EQ(MatchTarget(10, 2), 10);
  struct TCase {
    const char* what;
    std::vector<TMatchScore> scores;
    // An empty optional means the match goes on.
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
  // Every case uses a target of 20. A score's third field, when true, marks a player who left; the
  // descriptions show such a player never wins, even with the highest score.
  for (const TCase& c : cases) EXPECT_EQ(MatchWinner(c.scores, 20), c.winner) << c.what;
}

// Each case is checked over eight rounds. No two players may share a point, and any two players'
// spawn rows must differ by at least 2.
TEST(ArenaMatch, SpawnPointsRotateAndKeepPlayersOffEachOthersRows) {
  struct TCase {
    const char* what;
    std::vector<TSpawnPoint> points;
    std::size_t players;
  } cases[] = {
      {"four points, one row shared", {{2, 3}, {2, 9}, {2, 15}, {20, 9}}, 3},
      // crossroads.map: only one run of four neighbouring points lies on four rows.
      {"six points in pairs on two rows", {{3, 3}, {23, 3}, {3, 15}, {23, 23}, {3, 35}, {23, 35}}, 4},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    for (std::uint32_t round = 0; round < 8; ++round) {
      // RoundSpawns returns an index into c.points for each player; these indices are compared and
      // looked up below.
      const std::vector<std::size_t> spawns = RoundSpawns(c.players, c.points, round);
      ASSERT_EQ(spawns.size(), c.players);
      for (std::size_t i = 0; i < c.players; ++i)
        for (std::size_t j = i + 1; j < c.players; ++j) {
          EXPECT_NE(spawns[i], spawns[j]) << round;
          // std::abs of the Y difference: rows 3 and 15 differ by 12 and pass, while two points on
          // row 9 would fail.
          EXPECT_GE(std::abs(c.points[spawns[i]].Y - c.points[spawns[j]].Y), 2) << round;
        }
    }
    // Nobody keeps one point, and no round repeats the last: the rounds differ.
    for (std::size_t player = 0; player < c.players; ++player) {
      std::set<std::size_t> used;
      // Collects the point indices one player is given across the eight rounds.
      for (std::uint32_t round = 0; round < 8; ++round) used.insert(RoundSpawns(c.players, c.points, round)[player]);
      // At least two distinct indices per player show the spawns rotate rather than stay fixed.
      EXPECT_GE(used.size(), 2u) << player;
    }
    // Comparing each round with the one before catches a rotation that sometimes leaves every
    // spawn unchanged.
    for (std::uint32_t round = 1; round < 8; ++round)
      EXPECT_NE(RoundSpawns(c.players, c.points, round), RoundSpawns(c.players, c.points, round - 1)) << round;
  }
  // More players than points: they share.
  EXPECT_EQ(RoundSpawns(3, {{1, 1}}, 4), (std::vector<std::size_t>{0, 0, 0}));
  // Rows too few to keep everyone apart: they share rows, still each a point of their own.
  EXPECT_EQ(RoundSpawns(2, {{1, 1}, {5, 1}}, 1), (std::vector<std::size_t>{1, 0}));
}

}  // namespace
