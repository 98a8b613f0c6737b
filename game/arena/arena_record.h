// SPDX-License-Identifier: GPL-3.0-or-later
// arena_record.h -- the record of a game in a shared arena, written by --game-log: the
// players, and for every round its trail segments by owner and exact position, its
// explosions, its result and the scores after it. Positions are written exactly
// (hexadecimal floating point) and segments in a fixed order, so that the records of one game
// on several machines can be compared.
#pragma once
#include <map>
#include <string>
#include <utility>

#include "game/arena/arena_side.h"

namespace quellrun {

inline constexpr const char* kRecordHeading = "# Quellrun round record: players, trail segments and explosions\n";

class TArenaRecord {
 public:
  // Notes the side's round as it stands (a round is noted again, whole, each time).
  void Note(const TArenaSide& side);
  // The players and every round noted, in order.
  std::string Text(const TArenaSide& side) const;

 private:
  std::map<std::pair<std::uint16_t, std::uint16_t>, std::string> rounds_;
};

// A coordinate written exactly.
std::string ExactCoordinate(double v);

}  // namespace quellrun
