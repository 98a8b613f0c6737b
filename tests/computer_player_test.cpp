// SPDX-License-Identifier: GPL-3.0-or-later
// computer_player_test.cpp -- computer opponents: their steering replays under the rules
// exactly as a player's, they turn away from a wall ahead, they take the larger of two free
// regions, and the same seed gives the same round.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "assets/embedded_assets.h"
#include "game/arena/arena_world.h"
#include "game/arena/computer_player.h"
#include "game/maps/map_file.h"

using namespace quellrun;

namespace {

const std::shared_ptr<const TWorldPictures>& Pictures() {
  static const auto pictures = std::make_shared<const TWorldPictures>(TWorldPictures::BuiltIn(assets::Find));
  return pictures;
}

const auto kAllDeadly = [](const TSegment&) { return true; };

// A world drawn as text, a tile a character: '#' a wall, anything else free.
TArenaWorld Drawn(const std::vector<std::string>& rows) {
  const auto columns = static_cast<std::int32_t>(rows[0].size()), height = static_cast<std::int32_t>(rows.size());
  std::vector<std::int32_t> walls;
  for (const std::string& row : rows)
    for (const char c : row) walls.push_back(c == '#' ? 16 : 0);
  return TArenaWorld(Pictures(), walls, columns, height);
}

struct TRound {
  std::vector<TRun> Runs;
  std::uint32_t Ticks = 0;
};

// Opponents from their starts, stepped each tick in player order with every segment deadly,
// until none drives (or, with two or more, one) or `ticks` have passed.
TRound Play(TArenaWorld& world, std::vector<TComputerPlayer>& players, const std::vector<TVehicleState>& starts, std::uint32_t ticks) {
  TRound round;
  round.Runs.resize(players.size());
  for (std::size_t p = 0; p < players.size(); ++p) round.Runs[p].Vehicle = starts[p];
  for (std::uint32_t tick = 1; tick <= ticks; ++tick) {
    for (std::size_t p = 0; p < players.size(); ++p) {
      if (!round.Runs[p].Driving()) continue;
      std::vector<TRival> rivals;
      for (std::size_t q = 0; q < players.size(); ++q)
        if (q != p && round.Runs[q].Driving()) rivals.push_back({static_cast<std::uint8_t>(q), round.Runs[q].Vehicle});
      const std::size_t laid = world.Segments().size();
      const TSteer steer = players[p].Decide(world, round.Runs[p].Vehicle, tick, rivals);
      EXPECT_EQ(world.Segments().size(), laid) << "an opponent only reads the world";
      world.Step(static_cast<std::uint8_t>(p), round.Runs[p], steer, kAllDeadly);
    }
    round.Ticks = tick;
    const auto driving = std::count_if(round.Runs.begin(), round.Runs.end(), [](const TRun& r) { return r.Driving(); });
    if (driving == 0 || (players.size() > 1 && driving <= 1)) break;
  }
  return round;
}

TVehicleState SpawnOf(const TSpawnPoint& spawn) { return TVehicleState{spawn.X * 32.0, spawn.Y * 32.0, 0, 0}; }

TEST(ComputerPlayer, ItsStreamReplaysUnderTheRulesAndItDrivesAGoodWhile) {
  const std::string path = QUELLRUN_SOURCE_DIR "/maps/fortress.map";
  const TVehicleState start = SpawnOf(ReadLobbyMapFile(path).Spawns[0]);
  for (const TStrength strength : {TStrength::Weak, TStrength::Strong}) {
    TArenaWorld world = TArenaWorld::FromMapFile(Pictures(), path);
    std::vector<TComputerPlayer> players;
    players.emplace_back(0, strength, 7);
    const TRound round = Play(world, players, {start}, 40 * kTicksPerSecond);
    const TRun& run = round.Runs[0];
    for (const TSteer steer : run.Steers)
      ASSERT_TRUE(steer == TSteer::Straight || steer == TSteer::Left || steer == TSteer::Right);
    // The stream alone, stepped by the rules on a world of its own, drives the same run and
    // ends in the same tick.
    TArenaWorld replayWorld = TArenaWorld::FromMapFile(Pictures(), path);
    TRun replay;
    replay.Vehicle = start;
    for (const TSteer steer : run.Steers) {
      ASSERT_TRUE(replay.Driving()) << "the replay exploded at tick " << replay.Ticks();
      replayWorld.Step(0, replay, steer, kAllDeadly);
    }
    EXPECT_EQ(replay.Vehicle, run.Vehicle);
    EXPECT_EQ(replay.Fate, run.Fate);
    EXPECT_EQ(replayWorld.Segments(), world.Segments());
    if (strength == TStrength::Strong) {
      EXPECT_TRUE(run.Driving()) << "a strong opponent alone on a large map still drives after 40 seconds, exploded at tick "
                                 << run.Fate.Tick;
    }
  }
}

TEST(ComputerPlayer, ItTurnsAwayFromAWallAhead) {
  // A room 24 tiles across; the vehicle heads for its east wall, 3 tiles (about 12 ticks)
  // before it would hit.
  std::vector<std::string> rows(24, "#......................#");
  rows.front() = rows.back() = std::string(24, '#');
  const TVehicleState start{18 * 32.0, 11 * 32.0, 0, 0};
  {
    TArenaWorld world = Drawn(rows);
    TRun straight;
    straight.Vehicle = start;
    while (straight.Driving() && straight.Ticks() < 20) world.Step(0, straight, TSteer::Straight, kAllDeadly);
    ASSERT_FALSE(straight.Driving()) << "driving straight on hits the wall";
  }
  for (const TStrength strength : {TStrength::Weak, TStrength::Medium, TStrength::Strong}) {
    TArenaWorld world = Drawn(rows);
    std::vector<TComputerPlayer> players;
    players.emplace_back(0, strength, 3);
    const TRound round = Play(world, players, {start}, 40);
    EXPECT_TRUE(round.Runs[0].Driving()) << "strength " << static_cast<int>(strength) << " exploded at tick " << round.Runs[0].Fate.Tick;
  }
}

TEST(ComputerPlayer, ItTakesTheLargerOfTwoRegions) {
  // A corridor running east ends in a passage across it, which leads north to a small
  // closed room (room enough to turn round in, once) and south to a large hall (and the
  // same, mirrored). The vehicle starts in the corridor's middle, seven tiles before the
  // passage: it must turn one way or the other.
  std::vector<std::string> rows = {"################################", "################################"};
  for (int r = 0; r < 7; ++r) rows.push_back("##################..........####");  // the room, 10 x 7 tiles
  for (int r = 0; r < 5; ++r) rows.push_back("#...........................####");  // the corridor
  rows.push_back("##################..........####");                              // the passage
  for (int r = 0; r < 17; ++r) rows.push_back("#..............................#");  // the hall, 30 x 17
  rows.push_back(std::string(32, '#'));
  const auto height = static_cast<double>(rows.size()) * 32;
  // The middle of the corners' free rows in the corridor (rows 9 to 13; the vehicle's solid
  // rows are its 4th to 33rd).
  const double middle = 9 * 32 + (5 * 32 - 34) / 2.0 - 4;
  for (const bool mirrored : {false, true}) {
    std::vector<std::string> scene = rows;
    if (mirrored) std::reverse(scene.begin(), scene.end());
    const double y = mirrored ? height - middle - 38 : middle;
    for (const TStrength strength : {TStrength::Medium, TStrength::Strong})
      for (const std::uint32_t seed : {1u, 2u, 3u, 4u}) {
        TArenaWorld world = Drawn(scene);
        std::vector<TComputerPlayer> players;
        players.emplace_back(0, strength, seed);
        const TRound round = Play(world, players, {TVehicleState{11 * 32.0, y, 0, 0}}, 6 * kTicksPerSecond);
        const TRun& run = round.Runs[0];
        // Past the passage, on the hall's side.
        const bool inHall = mirrored ? run.Vehicle.Y < height - 15 * 32.0 - 38 : run.Vehicle.Y > 15 * 32.0;
        EXPECT_TRUE(run.Driving() && inHall) << (mirrored ? "mirrored, " : "") << "strength " << static_cast<int>(strength) << " seed "
                                             << seed << ": at " << run.Vehicle.X << "," << run.Vehicle.Y
                                             << (run.Driving() ? "" : ", exploded");
      }
  }
}

TEST(ComputerPlayer, TheSameSeedGivesTheSameRound) {
  const std::string path = QUELLRUN_SOURCE_DIR "/maps/arena.map";
  const std::vector<TSpawnPoint> spawns = ReadLobbyMapFile(path).Spawns;
  const std::vector<TVehicleState> starts{SpawnOf(spawns[0]), SpawnOf(spawns[1]), SpawnOf(spawns[3])};
  const auto play = [&](std::uint32_t seed) {
    TArenaWorld world = TArenaWorld::FromMapFile(Pictures(), path);
    std::vector<TComputerPlayer> players;
    players.emplace_back(0, TStrength::Weak, seed);
    players.emplace_back(1, TStrength::Medium, seed + 1);
    players.emplace_back(2, TStrength::Strong, seed + 2);
    return Play(world, players, starts, 20 * kTicksPerSecond);
  };
  const TRound first = play(11), again = play(11), other = play(12);
  ASSERT_EQ(first.Ticks, again.Ticks);
  for (std::size_t p = 0; p < first.Runs.size(); ++p) {
    EXPECT_EQ(first.Runs[p].Steers, again.Runs[p].Steers) << "player " << p;
    EXPECT_EQ(first.Runs[p].Fate, again.Runs[p].Fate) << "player " << p;
  }
  // The seed matters: the weak opponent's whims follow it.
  EXPECT_NE(first.Runs[0].Steers, other.Runs[0].Steers);
}

}  // namespace
