// SPDX-License-Identifier: GPL-3.0-or-later
// arena_match.cpp -- the judge of a round, its points, the match's end and the spawn rotation.
#include "game/arena/arena_match.h"

#include <algorithm>
#include <cstdlib>

namespace quellrun {
namespace {

bool Ended(const TStanding& s) { return s.Fate.Kind == TFateKind::Exploded || s.Fate.Kind == TFateKind::Gone; }

}  // namespace

TRoundResult JudgeRound(const std::vector<TStanding>& players) {
  const TStanding* driving = nullptr;
  int drivingCount = 0, taking = 0;
  bool anyEnded = false;
  std::uint32_t lastEnd = 0;
  for (const TStanding& p : players) {
    if (p.Fate.Kind == TFateKind::Out) continue;
    ++taking;
    if (Ended(p)) {
      lastEnd = anyEnded ? std::max(lastEnd, p.Fate.Tick) : p.Fate.Tick;
      anyEnded = true;
    } else {
      driving = &p;
      ++drivingCount;
    }
  }
  if (taking < 2 || drivingCount >= 2) return {};
  if (drivingCount == 1) {
    if (!anyEnded || driving->Ticks > lastEnd) return {TRoundOutcome::Winner, driving->Player};
    return {};
  }
  const TStanding* last = nullptr;
  int lastCount = 0;
  for (const TStanding& p : players)
    if (Ended(p) && p.Fate.Tick == lastEnd) {
      last = &p;
      ++lastCount;
    }
  if (lastCount == 1) return {TRoundOutcome::Winner, last->Player};
  return {TRoundOutcome::Draw, 0};
}

std::vector<std::uint16_t> RoundPoints(const std::vector<TStanding>& players) {
  std::vector<std::uint16_t> points(players.size(), 0);
  for (std::size_t i = 0; i < players.size(); ++i) {
    const TStanding& me = players[i];
    if (me.Fate.Kind == TFateKind::Out) continue;
    for (const TStanding& other : players) {
      if (&other == &me || !Ended(other)) continue;
      // Still driving, the winner outlived every other; ended, a player outlived those who
      // ended in an earlier tick.
      if (!Ended(me) || other.Fate.Tick < me.Fate.Tick) ++points[i];
    }
  }
  return points;
}

std::uint16_t MatchTarget(std::uint16_t pointsPerOpponent, std::size_t players) {
  return static_cast<std::uint16_t>(pointsPerOpponent * (players > 0 ? players - 1 : 0));
}

std::optional<std::uint8_t> MatchWinner(const std::vector<TMatchScore>& scores, std::uint16_t target) {
  std::vector<const TMatchScore*> staying;
  for (const TMatchScore& s : scores)
    if (!s.Left) staying.push_back(&s);
  if (staying.size() < 2) return staying.empty() ? std::nullopt : std::optional<std::uint8_t>(staying.front()->Player);
  for (const TMatchScore* s : staying) {
    if (s->Score < target) continue;
    bool lead = true;
    for (const TMatchScore* other : staying)
      if (other != s && other->Score + 2 > s->Score) lead = false;
    if (lead) return s->Player;
  }
  return std::nullopt;
}

std::vector<std::size_t> RoundSpawns(std::size_t players, const std::vector<TSpawnPoint>& points, std::uint32_t round) {
  const std::size_t n = points.size();
  std::vector<std::size_t> out(players, 0);
  if (n == 0) return out;
  // From each first point in turn, beginning with the round's, the walk that finds a point
  // for everyone on rows apart; a walk that passes over points hands the next player the
  // next point that fits, so the players still move on from round to round.
  if (players <= n) {
    for (std::size_t k = 0; k < n; ++k) {
      const std::size_t first = (round + k) % n;
      std::size_t given = 0;
      for (std::size_t step = 0; step < n && given < players; ++step) {
        const std::size_t point = (first + step) % n;
        bool apart = true;
        for (std::size_t i = 0; i < given; ++i)
          if (std::abs(points[out[i]].Y - points[point].Y) < 2) apart = false;
        if (apart) out[given++] = point;
      }
      if (given == players) return out;
    }
  }
  // Too many players or too few rows: round r shifts everyone r points on, sharing rows (and
  // points, when there are more players than points).
  for (std::size_t i = 0; i < players; ++i) out[i] = (i + round) % n;
  return out;
}

}  // namespace quellrun
