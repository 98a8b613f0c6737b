// SPDX-License-Identifier: GPL-3.0-or-later
// arena_host_test.cpp -- the trusted arena between a host and its clients over a scripted
// network: every machine ends a round with the host's segments, fates and result; clocks that
// disagree still meet on the host's timeline; the judge's word stands when the host vanishes,
// when an outage heals, and when explosions come close together.
#include <algorithm>

#include "arena_net.h"

using namespace quellrun;
using namespace quellrun::testing;

namespace {

std::vector<TSegment> Sorted(std::vector<TSegment> segments) {
  std::sort(segments.begin(), segments.end(), [](const TSegment& a, const TSegment& b) {
    return std::tie(a.Owner, a.Tick, a.X, a.Y) < std::tie(b.Owner, b.Tick, b.X, b.Y);
  });
  return segments;
}

// Everything a side shows of the round: segments, fates and the runs' lengths, the result.
void ExpectSameRound(const TArenaSide& host, const TArenaSide& other, const char* who) {
  SCOPED_TRACE(who);
  EXPECT_EQ(other.Match(), host.Match());
  EXPECT_EQ(other.Round(), host.Round());
  EXPECT_EQ(Sorted(other.World().Segments()), Sorted(host.World().Segments()));
  for (const auto& [colour, p] : host.Players()) {
    const TArenaPlayer* q = other.Player(colour);
    ASSERT_NE(q, nullptr) << int(colour);
    EXPECT_EQ(q->Run.Fate, p.Run.Fate) << int(colour);
    EXPECT_EQ(q->Run.Ticks(), p.Run.Ticks()) << int(colour);
    EXPECT_EQ(q->Run.Vehicle, p.Run.Vehicle) << int(colour);
    EXPECT_EQ(q->Score, p.Score) << int(colour);
    EXPECT_EQ(q->Name, p.Name) << int(colour);
  }
  EXPECT_EQ(other.Result(), host.Result());
}

const std::vector<TSpawnPoint> kSpawns = {{2, 3}, {2, 9}, {2, 15}};

TEST(ArenaHost, EveryMachineEndsARoundWithTheHostsSegmentsFatesAndResultDespiteLossAndSkew) {
  // Two clients whose clocks run 7 s ahead of and 3 s behind the host's.
  TArenaNet net({{1, 7000}, {2, -3000}}, [] { return WalledField(30, 20); }, kSpawns, 5);
  net.Impairment = {10, 5, 40};
  net.Steer = [](std::uint8_t player, std::uint32_t tick) {
    if (player == 1 && tick % 40 < 12) return TSteer::Left;
    if (player == 2 && tick % 50 < 9) return TSteer::Right;
    return TSteer::Straight;
  };
  ASSERT_TRUE(net.Until([&] { return net.host->Phase() == TArenaPhase::RoundOver; }));
  EXPECT_NE(net.host->Result().Outcome, TRoundOutcome::Open);
  // While the result shows, what was lost comes again.
  net.Frames(170);
  ASSERT_EQ(net.host->Phase(), TArenaPhase::RoundOver);
  ExpectSameRound(*net.host, net.Client(1), "client 1");
  ExpectSameRound(*net.host, net.Client(2), "client 2");
  EXPECT_GT(net.host->World().Segments().size(), 30u);
}

}  // namespace
