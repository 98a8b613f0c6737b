// SPDX-License-Identifier: GPL-3.0-or-later
// arena_record.cpp -- a round's record and the game's.
#include "game/arena/arena_record.h"

#include <algorithm>
#include <cstdio>
#include <tuple>
#include <vector>

namespace quellrun {

std::string ExactCoordinate(double v) {
  char text[64];
  // %a writes the exact binary value in hexadecimal, for example 1.5 as "0x1.8p+0", so a
  // coordinate can be compared bit for bit.
  std::snprintf(text, sizeof text, "%a", v);
  return text;
}

void TArenaRecord::Note(const TArenaSide& side) {
  // Match 0 means no match has begun, and nothing is noted.
  if (side.Match() == 0) return;
  std::vector<std::tuple<int, double, double>> segments;
  for (const TSegment& s : side.World().Segments()) segments.emplace_back(s.Owner, s.X, s.Y);
  // Segments are sorted by owner, then x, then y, so the text does not depend on the order in
  // which they arrived.
  std::sort(segments.begin(), segments.end());
  std::string out = "round " + std::to_string(side.Match()) + "." + std::to_string(side.Round()) + "\n";
  for (const auto& [owner, x, y] : segments)
    out += "segment " + std::to_string(owner) + " " + ExactCoordinate(x) + " " + ExactCoordinate(y) + "\n";
  // Only explosions whose fate tick the run has reached are listed.
  for (const auto& [colour, p] : side.Players())
    if (p.Run.Fate.Kind == TFateKind::Exploded && p.Run.Ticks() >= p.Run.Fate.Tick)
      out += "explosion " + std::to_string(colour) + " " + ExactCoordinate(side.World().ExplosionX(p.Run.Vehicle)) + " " +
             ExactCoordinate(side.World().ExplosionY(p.Run.Vehicle)) + "\n";
  const TRoundResult& r = side.Result();
  if (r.Outcome == TRoundOutcome::Winner) out.append("result winner ").append(std::to_string(r.Winner)).append("\n");
  if (r.Outcome == TRoundOutcome::Draw) out += "result draw\n";
  // Scores appear only once the round has an outcome.
  if (r.Outcome != TRoundOutcome::Open) {
    out += "scores";
    for (const auto& [colour, p] : side.Players()) out.append(" ").append(std::to_string(colour)).append("=").append(std::to_string(p.Score));
    out += "\n";
  }
  // A later note of the same match and round replaces the earlier text.
  rounds_[{side.Match(), side.Round()}] = std::move(out);
}

std::string TArenaRecord::Text(const TArenaSide& side) const {
  // The heading comes first, then the current players, then each noted round in rounds_'s
  // iteration order.
  std::string out = kRecordHeading;
  for (const auto& [colour, p] : side.Players()) out += "player " + std::to_string(colour) + " " + p.Name + "\n";
  for (const auto& [key, round] : rounds_) out += round;
  return out;
}

}  // namespace quellrun
