// SPDX-License-Identifier: GPL-3.0-or-later
// arena_host_test.cpp -- the trusted arena between a host and its clients over a scripted
// network: every machine ends a round with the host's segments, fates and result; clocks that
// disagree still meet on the host's timeline; the judge's word stands when the host vanishes,
// when an outage heals, and when explosions come close together.
#include <algorithm>
#include <map>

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

// ---- forged and implausible datagrams --------------------------------------------------------

// The host with one client seat whose side the test plays by hand: it holds the client's keys
// and says whatever it likes, sealed as the client would seal it.
struct TForger {
  static constexpr std::uint32_t kClientAddr = 0x0A000002, kStrangerAddr = 0x0A000063;
  static constexpr std::uint8_t kClient = 3;
  TArenaKeyPair seat = TArenaKeyPair::Make(), client = TArenaKeyPair::Make();
  TArenaSessionKeys keys = *ClientSessionKeys(client, seat.Public);
  std::uint32_t now = 50000;
  std::uint64_t counter = 0;
  std::unique_ptr<TArenaHost> host;

  TForger() {
    TArenaHostSetup setup;
    setup.GameId = 0xABCD;
    setup.Self = kHost;
    setup.SelfName = "Хозяин";
    setup.Clients.push_back(TArenaClientSeat{kClient, "Ann", kClientAddr, seat});
    setup.Spawns = kSpawns;
    host = std::make_unique<TArenaHost>(setup, WalledField(30, 20), now);
  }
  TClientMessage Message() const {
    TClientMessage m;
    m.Match = host->Match();
    m.Round = host->Round();
    m.PingMs = now;
    m.Own.Player = kClient;
    m.HeldFrom = 1;
    return m;
  }
  std::vector<std::uint8_t> Seal(const TClientMessage& m, TArenaKind kind = TArenaKind::Client) {
    TClientMessage sent = m;
    if (kind == TArenaKind::Hello) sent.Key = client.Public;
    return EncodeClient(TArenaHeader{0xABCD, kind, kClient, ++counter}, sent, keys.Send);
  }
  bool Send(const std::vector<std::uint8_t>& bytes, std::uint32_t from = kClientAddr) { return host->Receive(from, bytes, now); }
  // Frames of the host, the client saying each time that it is there (and nothing else).
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      now += 16;
      host->Advance(now, TSteer::Straight);
      TClientMessage alive = Message();
      alive.Own.First = host->Player(kClient)->Run.Ticks() + 1;
      Send(Seal(alive));
    }
  }
  // Everything the host shows and would tell the client next.
  std::string State() {
    std::string s = std::to_string(int(host->Phase())) + " " + std::to_string(host->Match()) + "." +
                    std::to_string(host->Round()) + " segments " + std::to_string(host->World().Segments().size());
    for (const auto& [colour, p] : host->Players())
      s += " | " + std::to_string(colour) + " t" + std::to_string(p.Run.Ticks()) + " f" + std::to_string(int(p.Run.Fate.Kind)) +
           "@" + std::to_string(p.Run.Fate.Tick) + " x" + std::to_string(p.Run.Vehicle.X) + " s" + std::to_string(p.Score) +
           " h" + std::to_string(host->Heard(colour, now));
    for (const TOutgoing& o : host->Outgoing(now))
      if (const auto m = ParseHost(o.Bytes)) {
        s += " | owns " + std::to_string(m->OwnHeld);
        for (const TSteerRun& r : m->Runs) s += " run " + std::to_string(r.Player) + "@" + std::to_string(r.First);
      }
    return s;
  }
};

TEST(ArenaHost, ForgedAndImplausibleDatagramsAreRefusedAndChangeNothing) {
  TForger f;
  // The client joins, the round starts, and it drives 20 ticks straight on, holding what the
  // host sent of the host's own stream.
  ASSERT_TRUE(f.Send(f.Seal(f.Message(), TArenaKind::Hello)));
  f.Frames(1);
  ASSERT_EQ(f.host->Phase(), TArenaPhase::Countdown);
  TClientMessage early = f.Message();
  early.Own.Steers = {TSteer::Left};
  EXPECT_FALSE(f.Send(f.Seal(early))) << "steering before the round runs";
  f.Frames(190);
  ASSERT_EQ(f.host->Phase(), TArenaPhase::Running);
  f.Frames(20);
  TClientMessage ok = f.Message();
  ok.Own.Steers.assign(20, TSteer::Straight);
  ok.HeldFrom = 20;
  ok.HeldMask = 1u << kHost;
  ok.Held[kHost] = 10;
  const std::vector<std::uint8_t> accepted = f.Seal(ok);
  ASSERT_TRUE(f.Send(accepted));
  const std::uint32_t due = f.host->DueTick(f.now);

  const auto sealed = [&](auto change) {
    TClientMessage m = f.Message();
    m.Own.First = 21;
    m.HeldFrom = 21;
    change(m);
    return f.Seal(m);
  };
  struct TCase {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::uint32_t from = TForger::kClientAddr;
  };
  std::vector<TCase> cases;
  {
    std::vector<std::uint8_t> b = sealed([](TClientMessage& m) { m.Own.Steers = {TSteer::Left}; });
    b[b.size() - 1] ^= 1;
    cases.push_back({"a tag that does not hold", b});
  }
  {
    // Sealed with another key: a client the host never invited, or another client's.
    const TArenaKeyPair other = TArenaKeyPair::Make();
    TClientMessage m = f.Message();
    m.Own.First = 21;
    m.Own.Steers = {TSteer::Left};
    cases.push_back({"a tag made with a foreign key", EncodeClient(TArenaHeader{0xABCD, TArenaKind::Client, TForger::kClient, ++f.counter}, m,
                                                                  ClientSessionKeys(other, f.seat.Public)->Send)});
  }
  cases.push_back({"a replayed counter", accepted});
  cases.push_back({"from an address that holds no seat", sealed([](TClientMessage& m) { m.Own.Steers = {TSteer::Left}; }),
                   TForger::kStrangerAddr});
  {
    TClientMessage m = f.Message();
    m.Own.First = 21;
    m.Own.Steers = {TSteer::Left};
    cases.push_back({"speaking as another player", EncodeClient(TArenaHeader{0xABCD, TArenaKind::Client, 5, ++f.counter}, m, f.keys.Send)});
    cases.push_back({"another game", EncodeClient(TArenaHeader{0xABCE, TArenaKind::Client, TForger::kClient, ++f.counter}, m, f.keys.Send)});
  }
  cases.push_back({"steering rewriting what the host holds", sealed([](TClientMessage& m) {
                     m.Own.First = 5;
                     m.Own.Steers.assign(17, TSteer::Straight);
                     m.Own.Steers[0] = TSteer::Right;
                   })});
  cases.push_back({"steering with a gap", sealed([](TClientMessage& m) {
                     m.Own.First = 23;
                     m.Own.Steers = {TSteer::Left};
                   })});
  cases.push_back({"steering for another player", sealed([](TClientMessage& m) {
                     m.Own.Player = kHost;
                     m.Own.Steers = {TSteer::Left};
                   })});
  cases.push_back({"many ticks at once, ahead of the host's clock", sealed([&](TClientMessage& m) {
                     m.Own.Steers.assign(due + kMaxTicksAhead + 1 - 20, TSteer::Left);
                   })});
  cases.push_back({"an explosion ahead of the clock", sealed([&](TClientMessage& m) {
                     m.Own.Steers.assign(due + kMaxTicksAhead + 5 - 20, TSteer::Straight);
                     m.ExplodedAt = due + kMaxTicksAhead + 4;
                   })});
  cases.push_back({"an explosion at a tick its stream does not end in", sealed([](TClientMessage& m) { m.ExplodedAt = 0xFFFFFFFF; })});
  cases.push_back({"holding more of a stream than there is", sealed([&](TClientMessage& m) {
                     m.HeldMask = 1u << kHost;
                     m.Held[kHost] = due + 100;
                   })});
  cases.push_back({"holding it since a tick to come", sealed([&](TClientMessage& m) { m.HeldFrom = due + kMaxTicksAhead + 1; })});
  cases.push_back({"a round that is not the host's", sealed([](TClientMessage& m) {
                     m.Round = 9;
                     m.Own.Steers = {TSteer::Left};
                   })});
  {
    std::vector<std::uint8_t> b = sealed([](TClientMessage& m) { m.Own.Steers = {TSteer::Left}; });
    cases.push_back({"cut short", std::vector<std::uint8_t>(b.begin(), b.begin() + 20)});
  }
  for (TCase& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(c.bytes.empty());
    const std::string before = f.State();
    EXPECT_FALSE(f.Send(c.bytes, c.from));
    EXPECT_EQ(f.State(), before);
  }
  // And what the rules allow is taken.
  EXPECT_TRUE(f.Send(sealed([](TClientMessage& m) { m.Own.Steers = {TSteer::Left}; })));
  EXPECT_EQ(f.host->Player(TForger::kClient)->Run.Ticks(), 21u);
}

TEST(ArenaHost, AClientDrivingThroughATrailItHeldIsExplodedByTheHost) {
  // The client, six rows below the host, turns up through the host's trail towards the wall
  // above, never reporting an explosion. Held, the trail ends its run where it crosses it;
  // not held (the client never said it had it), it drives on to the wall.
  const auto play = [](bool holds) {
    TForger f;
    EXPECT_TRUE(f.Send(f.Seal(f.Message(), TArenaKind::Hello)));
    f.Frames(192);
    EXPECT_EQ(f.host->Phase(), TArenaPhase::Running);
    f.Frames(60);
    TClientMessage m = f.Message();
    m.Own.Steers.assign(f.host->DueTick(f.now), TSteer::Straight);
    for (std::uint32_t t = 0; t < 21; ++t) m.Own.Steers[t] = TSteer::Left;
    if (holds) {
      m.HeldMask = 1u << kHost;
      m.Held[kHost] = f.host->Player(kHost)->Run.Ticks();
    }
    EXPECT_TRUE(f.Send(f.Seal(m)));
    return f.host->Player(TForger::kClient)->Run.Fate;
  };
  const TFate held = play(true), unheld = play(false);
  EXPECT_EQ(held.Kind, TFateKind::Exploded);
  EXPECT_TRUE(unheld.Kind == TFateKind::Driving || unheld.Tick > held.Tick + 3) << unheld.Tick << " " << held.Tick;
}

// ---- the judge's word -------------------------------------------------------------------------

TEST(ArenaHost, AClientThatLosesItsHostSaysSoAndNamesNoWinnerOfItsOwn) {
  TArenaNet net({{1, 0}, {2, 0}}, [] { return WalledField(30, 20); }, kSpawns);
  ASSERT_TRUE(net.Until([&] { return net.Client(1).Phase() == TArenaPhase::Running; }));
  net.Frames(30);
  net.Silence(kHostAddr);
  net.Frames(200);  // the host's program is gone for 3.2 s; the clients drive on into walls
  for (const std::uint8_t c : {1, 2}) {
    const TArenaClient& client = net.Client(c);
    EXPECT_TRUE(client.HostLost(net.Now()));
    EXPECT_EQ(client.Result().Outcome, TRoundOutcome::Open);
    EXPECT_EQ(client.Phase(), TArenaPhase::Running);
  }
}

TEST(ArenaHost, AfterAnOutageThatHealsEveryMachineShowsTheHostsResult) {
  TArenaNet net({{1, 0}, {2, 0}}, [] { return WalledField(30, 20); }, kSpawns);
  net.Steer = [](std::uint8_t player, std::uint32_t tick) {
    return player == kHost && tick < 26 ? TSteer::Right : TSteer::Straight;  // the host circles on
  };
  ASSERT_TRUE(net.Until([&] { return net.host->Phase() == TArenaPhase::Running; }));
  net.Frames(10);
  // Client 1 is cut off for 3.1 s: the host marks it gone at the tick it was last heard,
  // while it drives on alone into the wall.
  net.Cut(net.Address(1), true);
  net.Frames(194);
  net.Cut(net.Address(1), false);
  ASSERT_TRUE(net.Until([&] { return net.host->Phase() == TArenaPhase::RoundOver; }));
  net.Frames(100);
  const TFate gone = net.host->Player(1)->Run.Fate;
  EXPECT_EQ(gone.Kind, TFateKind::Gone);
  for (const std::uint8_t c : {1, 2}) {
    EXPECT_EQ(net.Client(c).Result(), net.host->Result()) << int(c);
    EXPECT_EQ(net.Client(c).Player(1)->Run.Fate, gone) << int(c);
  }
}

TEST(ArenaHost, ClocksThatDisagreeMeetOnTheHostsTimelineAndCloseExplosionsAreOrderedThere) {
  // Clients 7 s ahead and 4 s behind the host, their datagrams delayed up to 30 ms. The host
  // starts by the right wall and goes first; the clients drive right into the wall from the
  // same column (they explode in the same tick: a draw), or a tile apart (the farther one
  // outlives the nearer by four ticks and wins).
  for (const std::int32_t apart : {0, 1}) {
    SCOPED_TRACE(apart);
    TArenaNet net({{1, 7000}, {2, -4000}}, [] { return WalledField(30, 20); }, {{26, 3}, {2 + apart, 9}, {2, 15}}, 3);
    net.Impairment.MaxDelayMs = 30;
    // Every machine begins the round when its estimate of the host's clock says so, in the
    // same frame as the host or the next, not a trip later when the host's word arrives.
    std::map<std::uint8_t, std::uint32_t> began;  // the moment each side's round began
    ASSERT_TRUE(net.Until([&] {
      if (net.host->Phase() == TArenaPhase::Running) began.try_emplace(kHost, net.Now());
      for (const std::uint8_t c : {1, 2})
        if (net.Client(c).Phase() == TArenaPhase::Running) began.try_emplace(c, net.Now());
      return began.size() == 3;
    }));
    for (const std::uint8_t c : {1, 2}) EXPECT_LE(std::abs(std::int64_t{began[c]} - began[kHost]), 16) << int(c);
    // Every tick is due at the same host moment on every machine.
    for (int k = 0; k < 20; ++k) {
      net.Frame();
      for (const std::uint8_t c : {1, 2}) {
        const std::int64_t skew =
            static_cast<std::int64_t>(net.Client(c).DueTick(net.ClientNow(c))) - net.host->DueTick(net.Now());
        EXPECT_LE(std::abs(skew), 1) << int(c);
      }
    }
    ASSERT_TRUE(net.Until([&] { return net.host->Phase() == TArenaPhase::RoundOver; }));
    const TFate nearer = net.host->Player(1)->Run.Fate, farther = net.host->Player(2)->Run.Fate;
    ASSERT_EQ(nearer.Kind, TFateKind::Exploded);
    if (apart == 0) {
      EXPECT_EQ(farther, nearer);
      EXPECT_EQ(net.host->Result(), (TRoundResult{TRoundOutcome::Draw, 0}));
    } else {
      EXPECT_EQ(farther.Kind, TFateKind::Driving);
      EXPECT_GT(net.host->Player(2)->Run.Ticks(), nearer.Tick);
      EXPECT_EQ(net.host->Result(), (TRoundResult{TRoundOutcome::Winner, 2}));
    }
    // The winner drove on at home until the host's word came: its run is taken back to the
    // tick the host judged the round in, so that every machine holds the same round.
    net.Frames(60);
    ExpectSameRound(*net.host, net.Client(1), "client 1");
    ExpectSameRound(*net.host, net.Client(2), "client 2");
  }
}
