// SPDX-License-Identifier: GPL-3.0-or-later
// arena_round.h -- who has won a shared-arena round: the last vehicle left wins; players
// who explode in the same tick all lose, so if the last ones go together the round is a draw.
#pragma once
#include <cstdint>
#include <vector>

namespace quellrun::arena {

// What is known of one player when the round is judged.
struct TStanding {
  std::uint8_t Player = 0;
  bool Exploded = false;
  std::uint32_t ExplodedTick = 0;  // the owner's tick of its explosion, when Exploded
  bool Gone = false;               // nothing heard from it for a while: out of the round
  std::uint32_t LastTick = 0;      // the latest tick it is known to have driven through
};

enum class TRoundOutcome { Open, Winner, Draw };

struct TRoundResult {
  TRoundOutcome Outcome = TRoundOutcome::Open;
  std::uint8_t Winner = 0;  // when Outcome is Winner
  bool operator==(const TRoundResult&) const = default;
};

// Judges a round of two or more players (a lone player's round never ends this way):
// - two or more still driving: open;
// - one still driving: it wins once it is known to have driven past the latest explosion
//   (it might have exploded in that same tick), or at once when nobody exploded;
// - none left: the one that exploded last wins; several in that same last tick: a draw.
// Players that are gone without exploding are simply out.
TRoundResult JudgeRound(const std::vector<TStanding>& players);

}  // namespace quellrun::arena
