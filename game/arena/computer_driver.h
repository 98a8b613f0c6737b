// SPDX-License-Identifier: GPL-3.0-or-later
// computer_driver.h -- what the host asks of a computer player: its steering each tick, from
// the world as the host holds it and where the other vehicles are.
#pragma once
#include <cstdint>
#include <span>

#include "game/arena/arena_world.h"
#include "game/rules.h"

namespace quellrun {

// Another vehicle as a computer player may see it: where it is now, never the steering to come.
struct TRival {
  std::uint8_t Player = 0;
  TVehicleState Vehicle;
};

class TComputerDriver {
 public:
  virtual ~TComputerDriver() = default;
  // A new round's world (its walls, no segments yet), before its first tick.
  virtual void NewRound(const TArenaWorld&) {}
  // The steering of round tick `tick` for a vehicle at `self` (its state after tick - 1).
  virtual TSteer Decide(const TArenaWorld& world, const TVehicleState& self, std::uint32_t tick,
                        std::span<const TRival> rivals) = 0;
};

}  // namespace quellrun
