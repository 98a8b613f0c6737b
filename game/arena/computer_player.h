// SPDX-License-Identifier: GPL-3.0-or-later
// computer_player.h -- a computer opponent: the steering of its own vehicle, tick by tick,
// from what every player may see of the arena (walls, trail segments, where the vehicles are).
// It plans ahead with the game's own step, keeps room to turn, avoids pockets it could not
// leave, and at its strongest takes the ground it can reach before its rivals.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "game/arena/arena_world.h"
#include "game/arena/computer_driver.h"
#include "game/arena/computer_strength.h"
#include "game/rules.h"

namespace quellrun {

class TPlanningGrid;
struct TPlayStyle;

// How the strengths play: Weak looks 0.4 s ahead, sees fresh trails 0.15 s late, keeps a plan
// 8 ticks and wavers; Medium looks 0.7 s ahead, follows walls and its own trail and keeps to
// the larger free region, but sees rivals' trails only once laid; Strong looks a second ahead
// with a wider search, expects rivals to drive on or swerve, and takes the ground it reaches
// before them.
class TComputerPlayer final : public TComputerDriver {
 public:
  // The opponent drives vehicle `self` (its colour, the owner of its segments). The same seed
  // and the same inputs give the same steering.
  TComputerPlayer(std::uint8_t self, TStrength strength, std::uint32_t seed);
  ~TComputerPlayer() override;
  TComputerPlayer(TComputerPlayer&&) noexcept;
  TComputerPlayer& operator=(TComputerPlayer&&) noexcept;

  // The steering of round tick `tick` for the opponent's vehicle, whose state after tick - 1
  // is `self`, seeing the world as the host holds it: its walls, every segment laid so far,
  // and the rivals' vehicles still driving. Only reads the world. A tick that is not later
  // than the last one asked for starts a new round; segments the judge takes back are
  // forgotten.
  TSteer Decide(const TArenaWorld& world, const TVehicleState& self, std::uint32_t tick,
                std::span<const TRival> rivals) override;

  // Reads the walls of a round's world ahead of its first tick, so that the first decision
  // costs no more than the others. Decide does it itself when it meets walls not read yet.
  void Prepare(const TArenaWorld& world);
  void NewRound(const TArenaWorld& world) override { Prepare(world); }

  std::uint8_t Self() const { return self_; }
  TStrength Strength() const { return strength_; }

 private:
  struct TNode;
  struct TGroup;

  void Sync(const TArenaWorld& world, std::uint32_t tick);
  void PredictRivals(std::uint32_t tick, std::span<const TRival> rivals);
  bool Survives(const TVehicleState& v, std::uint32_t tick) const;
  std::int32_t Hold(TVehicleState& v, TSteer steer, std::int32_t ticks, std::uint32_t tick) const;
  std::int32_t Promise(const TVehicleState& v) const;
  void Search(TGroup& group, TSteer first);
  std::vector<TSteer> PathTo(std::int32_t node) const;
  void MapPassages();
  std::int32_t Ground(const std::vector<TSteer>& path, std::span<const TRival> rivals);
  std::int32_t Room(double x, double y, std::int32_t heading, std::int32_t range) const;
  TSteer Wish(const TVehicleState& v, std::uint32_t tick);
  void Replan(const TVehicleState& self, std::uint32_t tick, std::span<const TRival> rivals);
  bool PlanHolds(const TVehicleState& self, std::uint32_t tick) const;
  TSteer Reflex(const TArenaWorld& world, const TVehicleState& self, std::uint32_t tick, TSteer wanted) const;
  std::uint32_t Random();

  std::uint8_t self_ = 0;
  TStrength strength_ = TStrength::Medium;
  const TPlayStyle* style_ = nullptr;
  std::uint64_t random_ = 0;

  std::unique_ptr<TPlanningGrid> grid_;
  std::uint64_t wallsPrint_ = 0;
  std::vector<std::uint8_t> walls_;  // by tile: 1 a wall, 2 a wall joined to the map's edge
  std::int32_t wallColumns_ = 0;
  std::int32_t wallRows_ = 0;
  std::size_t synced_ = 0;  // world segments added to the grid
  TSegment lastSynced_;
  std::uint32_t lastTick_ = 0;
  bool newRound_ = true;
  TSteer followSide_ = TSteer::Left;  // the side walls and trails are kept on
  std::uint32_t sideSeen_ = 0;        // the last tick something was in sight on that side

  std::vector<TSteer> plan_;  // plan_[i] steers tick planStart_ + i
  std::uint32_t planStart_ = 0;

  // Scratch of a search.
  TVehicleState root_;                    // the vehicle the search starts from
  std::vector<TNode> nodes_;              // every state the search kept, level by level
  std::vector<std::int32_t> beam_, next_;
  std::vector<std::uint32_t> danger_;     // by coarse cell: the tick a rival's predicted trail lies there
  std::vector<std::int32_t> dangerCells_;
  std::vector<std::uint32_t> seen_;       // by coarse cell: the count of ground that reached it
  std::vector<std::uint8_t> passage_;     // by block: open
  std::int32_t openBlocks_ = 0;
  std::vector<std::uint8_t> owner_;       // by coarse cell, for the count in seen_
  std::vector<std::uint32_t> layer_;      // by coarse cell: the step of the count it was reached in
  std::vector<std::int32_t> frontier_, reached_;
  std::uint32_t counts_ = 0;
};

}  // namespace quellrun
