// SPDX-License-Identifier: GPL-3.0-or-later
// arena_match.h -- the host's rules of a match: who has won a round, what each player scores
// in it, when the match is over, and where everyone starts the next round. All of it on the
// host's clock: ticks of one round, counted from its start on the host.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "game/arena/arena_wire.h"
#include "game/maps/map_facts.h"

namespace quellrun {

// One player of a round as the judge sees it.
struct TStanding {
  std::uint8_t Player = 0;
  TFate Fate;                // Exploded and Gone end the run at Fate.Tick; Out takes no part
  std::uint32_t Ticks = 0;   // the ticks its run is known to have driven
};

// The round's result:
// - two or more still driving: open;
// - one driving: it wins once its run has passed the last end of the others (it might have
//   exploded in that same tick), at once when nobody else ended;
// - none driving: whoever ended last wins; several in that same last tick: a draw.
// A player gone counts as ended at the tick it was last heard. Fewer than two players: open.
TRoundResult JudgeRound(const std::vector<TStanding>& players);

// Points of a judged round: each player scores one for every player who ended before it; the
// ones who end in the same tick score nothing from each other; the winner, still driving,
// scores one for each of the others. By player, in the order of `players`.
std::vector<std::uint16_t> RoundPoints(const std::vector<TStanding>& players);

// The score that wins: the points per opponent times the opponents, players counted when
// the match starts.
std::uint16_t MatchTarget(std::uint16_t pointsPerOpponent, std::size_t players);

// The match's winner once it is over: a player at or above the target with a lead of at
// least 2 over everyone else; or, with fewer than two players left in it, the one left (a
// match nobody is left in has no winner: the host's own colour is answered then).
struct TMatchScore {
  std::uint8_t Player = 0;
  std::uint16_t Score = 0;
  bool Left = false;  // gone or left the game: out of the rest of the match
};
std::optional<std::uint8_t> MatchWinner(const std::vector<TMatchScore>& scores, std::uint16_t target);

// The spawn points of a round: the map's points handed out so that they rotate between
// rounds, each player a different point where the map has enough. Everyone starts heading
// right, so two players are not put on rows less than two apart (the one behind would drive
// into the other's trail) where the map allows it: round r walks the points from the r-th
// on, in turn, and hands each to the next player unless its row is too close to one already
// given, in which case it is passed over. `players` in colour order; answers an index into
// `points` for each.
std::vector<std::size_t> RoundSpawns(std::size_t players, const std::vector<TSpawnPoint>& points, std::uint32_t round);

}  // namespace quellrun
