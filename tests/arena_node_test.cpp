// SPDX-License-Identifier: GPL-3.0-or-later
// arena_node_test.cpp -- the shared arena between a host and two clients over a scripted
// network that loses, repeats, delays and reorders datagrams: every segment and explosion
// reaches every player once, in place; who may send what; presence; remote vehicles.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <functional>
#include <vector>

#include "engine/core/cos_table.h"
#include "game/arena/arena_node.h"

using namespace quellrun;
using namespace quellrun::arena;

namespace {

constexpr std::uint32_t kHostAddr = 0x0A000001, kAnnAddr = 0x0A000002, kBobAddr = 0x0A000003;
constexpr std::uint8_t kHost = 0, kAnn = 2, kBob = 5;
constexpr std::uint32_t kGame = 0x5EED;

TArenaConfig HostConfig() {
  return {true, kHost, "Host", kGame, {{kAnnAddr, kAnn}, {kBobAddr, kBob}}, {{kAnn, "Ann"}, {kBob, "Bob"}}};
}
TArenaConfig ClientConfig(std::uint8_t self, const char* name) { return {false, self, name, 0, {{kHostAddr, 0}}, {}}; }

// A network of three nodes. Each datagram is lost, repeated or held back by the schedule.
class TScriptedNetwork {
 public:
  struct TImpairment {
    int LossPercent = 0;
    int DuplicatePercent = 0;
    std::uint32_t MaxDelayMs = 0;  // uniform 0..MaxDelayMs, so datagrams overtake each other
  };

  explicit TScriptedNetwork(std::uint32_t seed) : random_(seed) {
    nodes_[kHostAddr] = std::make_unique<TArenaNode>(HostConfig(), 0);
    nodes_[kAnnAddr] = std::make_unique<TArenaNode>(ClientConfig(kAnn, "Ann"), 0);
    nodes_[kBobAddr] = std::make_unique<TArenaNode>(ClientConfig(kBob, "Bob"), 0);
  }

  TArenaNode& Node(std::uint32_t address) { return *nodes_.at(address); }
  // The node's program has closed: it neither plays nor sends any more.
  void Silence(std::uint32_t address) { silent_.insert(address); }
  TImpairment Impairment;

  // One 16 ms tick of every node: its vehicle, the events `laid` says it lays, then its
  // datagrams onto the wire; then everything due arrives.
  void Tick(const std::function<void(std::uint32_t address, TArenaNode& node)>& play) {
    now_ += 16;
    ++tick_;
    for (auto& [address, node] : nodes_) {
      if (silent_.count(address)) continue;
      play(address, *node);
      for (TOutgoing& out : node->Outgoing(now_)) Send(address, out);
    }
    for (auto it = wire_.begin(); it != wire_.end();) {
      if (it->first > now_) break;
      const TInFlight& d = it->second;
      if (!silent_.count(d.To)) nodes_.at(d.To)->Receive(d.From, d.Bytes.data(), d.Bytes.size(), now_);
      it = wire_.erase(it);
    }
    for (auto& [address, node] : nodes_)
      for (auto& [owner, event] : node->TakeDelivered()) delivered_[address][owner].push_back(event);
  }

  std::uint32_t Now() const { return now_; }
  std::uint32_t TickNumber() const { return tick_; }
  std::size_t LargestDatagram() const { return largest_; }
  // Every remote event each node was handed, by owner, in the order handed.
  const std::vector<TEvent>& Delivered(std::uint32_t node, std::uint8_t owner) { return delivered_[node][owner]; }

 private:
  struct TInFlight {
    std::uint32_t From, To;
    std::vector<std::uint8_t> Bytes;
  };
  void Send(std::uint32_t from, const TOutgoing& out) {
    largest_ = std::max(largest_, out.Bytes.size());
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<std::uint32_t> delay(0, Impairment.MaxDelayMs);
    if (percent(random_) < Impairment.LossPercent) return;
    const int copies = percent(random_) < Impairment.DuplicatePercent ? 2 : 1;
    for (int c = 0; c < copies; ++c) wire_.emplace(now_ + delay(random_), TInFlight{from, out.Address, out.Bytes});
  }

  std::mt19937 random_;
  std::map<std::uint32_t, std::unique_ptr<TArenaNode>> nodes_;
  std::set<std::uint32_t> silent_;
  std::multimap<std::uint32_t, TInFlight> wire_;
  std::map<std::uint32_t, std::map<std::uint8_t, std::vector<TEvent>>> delivered_;
  std::uint32_t now_ = 0;
  std::uint32_t tick_ = 0;
  std::size_t largest_ = 0;
};

// Each player drives in its own direction and lays a segment every third tick at a
// position no decimal text would carry exactly.
void Drive(TScriptedNetwork& net, std::uint32_t, TArenaNode& node, bool explode, bool lay = true) {
  const std::uint32_t t = net.TickNumber();
  const double x = node.Self() * 1000.0 + t * 8.0 / 3.0, y = t / 7.0;
  if (node.Events(node.Self()).empty() || node.Events(node.Self()).back().Kind != TEventKind::Boom) {
    node.LocalTick(t, TVehicleReport{node.Self(), t, x, y, static_cast<std::int32_t>(t)});
    if (lay && t % 3 == 0) node.AddLocalEvent(TEventKind::Segment, x - 20, y + 20);
    if (explode) node.AddLocalEvent(TEventKind::Boom, x - 35.5, y - 33);
  } else {
    node.LocalTick(t, std::nullopt);
  }
}

bool SameBits(const std::vector<TEvent>& a, const std::vector<TEvent>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k)
    if (a[k].Seq != b[k].Seq || a[k].Kind != b[k].Kind || a[k].Tick != b[k].Tick ||
        std::bit_cast<std::uint64_t>(a[k].X) != std::bit_cast<std::uint64_t>(b[k].X) ||
        std::bit_cast<std::uint64_t>(a[k].Y) != std::bit_cast<std::uint64_t>(b[k].Y))
      return false;
  return true;
}

}  // namespace

TEST(ArenaNode, EverySegmentAndExplosionArrivesOnceInPlaceDespiteLossRepeatsAndReordering) {
  struct TSchedule {
    const char* what;
    TScriptedNetwork::TImpairment impairment;
  };
  const TSchedule schedules[] = {
      {"clean", {0, 0, 0}},
      {"10% loss, 20 +- 10 ms", {10, 0, 30}},
      {"30% loss, repeats, long reordering", {30, 20, 120}},
  };
  for (const TSchedule& s : schedules) {
    SCOPED_TRACE(s.what);
    TScriptedNetwork net(42);
    net.Impairment = s.impairment;
    // 30 s of play: Bob explodes after 20 s, the others drive on.
    for (int t = 0; t < 1800; ++t)
      net.Tick([&](std::uint32_t a, TArenaNode& n) { Drive(net, a, n, n.Self() == kBob && t == 1200); });
    // The network heals and the players stop laying; one more second settles what was
    // still missing.
    net.Impairment = {};
    for (int t = 0; t < 60; ++t) net.Tick([&](std::uint32_t a, TArenaNode& n) { Drive(net, a, n, false, false); });

    EXPECT_LE(net.LargestDatagram(), kArenaMaxDatagram);
    for (std::uint32_t at : {kHostAddr, kAnnAddr, kBobAddr}) {
      for (std::uint32_t from : {kHostAddr, kAnnAddr, kBobAddr}) {
        const std::uint8_t owner = net.Node(from).Self();
        const std::vector<TEvent>& truth = net.Node(from).Events(owner);
        ASSERT_GE(truth.size(), 400u);
        EXPECT_TRUE(SameBits(net.Node(at).Events(owner), truth)) << "held at " << at << " of " << int(owner) << ": " << net.Node(at).Events(owner).size() << " of " << truth.size();
        if (at != from) {
          EXPECT_TRUE(SameBits(net.Delivered(at, owner), truth)) << "handed at " << at << " of " << int(owner);
        }
      }
    }
    EXPECT_EQ(net.Node(kAnnAddr).Events(kBob).back().Kind, TEventKind::Boom);
  }
}

TEST(ArenaNode, OnlyTheRightSenderIsHeard) {
  const std::uint32_t now = 100;
  TArenaNode host(HostConfig(), 0);
  TArenaNode ann(ClientConfig(kAnn, "Ann"), 0);

  // A client says nothing until its host has spoken.
  EXPECT_TRUE(ann.Outgoing(now).empty());

  const auto first = host.Outgoing(now);
  ASSERT_EQ(first.size(), 2u);
  const std::vector<std::uint8_t>& toAnn = first[0].Address == kAnnAddr ? first[0].Bytes : first[1].Bytes;
  // From anyone but the host's address, the very datagram the host sent is dropped.
  EXPECT_FALSE(ann.Receive(kBobAddr, toAnn.data(), toAnn.size(), now));
  EXPECT_FALSE(ann.Joined());
  EXPECT_TRUE(ann.Receive(kHostAddr, toAnn.data(), toAnn.size(), now));
  EXPECT_TRUE(ann.Joined());
  EXPECT_EQ(ann.GameId(), kGame);
  EXPECT_EQ(ann.Roster().at(kBob), "Bob");

  // Ann's datagrams reach the host from her address only, and only as herself.
  ann.LocalTick(1, TVehicleReport{kAnn, 1, 10, 20, 0});
  ann.AddLocalEvent(TEventKind::Segment, 1, 2);
  const std::vector<std::uint8_t> fromAnn = ann.Outgoing(now).at(0).Bytes;
  EXPECT_FALSE(host.Receive(kBobAddr, fromAnn.data(), fromAnn.size(), now));
  EXPECT_FALSE(host.Receive(0x0A0000FF, fromAnn.data(), fromAnn.size(), now));
  EXPECT_TRUE(host.TakeDelivered().empty());
  EXPECT_TRUE(host.Receive(kAnnAddr, fromAnn.data(), fromAnn.size(), now));
  EXPECT_EQ(host.TakeDelivered().size(), 1u);

  // A client that claims another player's trail, or another game, is dropped whole.
  TArenaMessage forged = *Parse(fromAnn.data(), fromAnn.size());
  forged.Runs = {{kBob, {{1, TEventKind::Segment, 1, 5, 5}}}};
  std::vector<std::uint8_t> bytes = Encode(forged);
  EXPECT_FALSE(host.Receive(kAnnAddr, bytes.data(), bytes.size(), now));
  forged = *Parse(fromAnn.data(), fromAnn.size());
  forged.GameId = kGame + 1;
  bytes = Encode(forged);
  EXPECT_FALSE(host.Receive(kAnnAddr, bytes.data(), bytes.size(), now));
  forged = *Parse(fromAnn.data(), fromAnn.size());
  forged.Vehicles[0].Player = kBob;
  bytes = Encode(forged);
  EXPECT_FALSE(host.Receive(kAnnAddr, bytes.data(), bytes.size(), now));
  EXPECT_TRUE(host.Events(kBob).empty());

  // The host may not tell Ann about her own trail.
  TArenaMessage relayed = *Parse(toAnn.data(), toAnn.size());
  relayed.Runs = {{kAnn, {{2, TEventKind::Segment, 1, 5, 5}}}};
  bytes = Encode(relayed);
  EXPECT_FALSE(ann.Receive(kHostAddr, bytes.data(), bytes.size(), now));
  EXPECT_EQ(ann.Events(kAnn).size(), 1u);
}

TEST(ArenaNode, APlayerUnheardForThreeSecondsIsGoneAndTheOthersPlayOn) {
  TScriptedNetwork net(7);
  const auto play = [&](std::uint32_t a, TArenaNode& n) { Drive(net, a, n, false); };
  for (int t = 0; t < 30; ++t) net.Tick(play);
  for (std::uint32_t at : {kHostAddr, kAnnAddr})
    for (const TPlayerView& p : net.Node(at).Players(net.Now())) EXPECT_FALSE(p.Gone) << int(p.Player);

  const auto bobGoneAt = [&](std::uint32_t at) {
    for (const TPlayerView& p : net.Node(at).Players(net.Now())) {
      if (p.Player == kBob) return p.Gone;
    }
    return false;
  };
  // Bob's program closes: nothing more comes from him.
  net.Silence(kBobAddr);
  const std::uint32_t closedAt = net.Now();
  while (net.Now() < closedAt + 2900) net.Tick(play);
  EXPECT_FALSE(bobGoneAt(kHostAddr));
  EXPECT_FALSE(bobGoneAt(kAnnAddr));
  const std::size_t annSegments = net.Node(kHostAddr).Events(kAnn).size();
  while (net.Now() < closedAt + 3200) net.Tick(play);
  EXPECT_TRUE(bobGoneAt(kHostAddr));
  EXPECT_TRUE(bobGoneAt(kAnnAddr));
  for (const TPlayerView& p : net.Node(kAnnAddr).Players(net.Now())) {
    if (p.Player != kBob) {
      EXPECT_FALSE(p.Gone) << int(p.Player);
    }
  }
  EXPECT_GT(net.Node(kHostAddr).Events(kAnn).size(), annSegments);

  // The host closes too: Ann, alone now, marks it gone and her own game goes on.
  net.Silence(kHostAddr);
  const std::uint32_t hostClosedAt = net.Now();
  while (net.Now() < hostClosedAt + 3200) net.Tick(play);
  for (const TPlayerView& p : net.Node(kAnnAddr).Players(net.Now())) EXPECT_EQ(p.Gone, p.Player != kAnn) << int(p.Player);
}

TEST(ArenaNode, RemoteVehiclesAreDrawnAFewTicksAheadAtMostAndNotOnceStaleOrExploded) {
  TArenaNode host(HostConfig(), 0);
  TArenaNode ann(ClientConfig(kAnn, "Ann"), 0);
  const auto toAnn = [&](std::uint32_t now) {
    for (const TOutgoing& o : host.Outgoing(now)) {
      if (o.Address == kAnnAddr) {
        ASSERT_TRUE(ann.Receive(kHostAddr, o.Bytes.data(), o.Bytes.size(), now));
      }
    }
  };
  // The host turns right by 3 a tick; Ann hears it at ticks 10 and 11.
  host.LocalTick(10, TVehicleReport{kHost, 10, 100, 200, 30});
  toAnn(1000);
  host.LocalTick(11, TVehicleReport{kHost, 11, 108, 200, 33});
  toAnn(1016);

  struct TCase {
    std::uint32_t now;
    int ticksAhead;  // -1: not drawn
  };
  for (const TCase c : {TCase{1016, 0}, TCase{1033, 1}, TCase{1070, 3}, TCase{1500, 4}, TCase{2016, 4}, TCase{2017, -1}}) {
    SCOPED_TRACE(c.now);
    const std::vector<TVehicleReport> drawn = ann.RemoteVehicles(c.now);
    if (c.ticksAhead < 0) {
      EXPECT_TRUE(drawn.empty());
      continue;
    }
    ASSERT_EQ(drawn.size(), 1u);
    double x = 108, y = 200;
    std::int32_t turn = 33;
    for (int k = 0; k < c.ticksAhead; ++k) {
      turn += 3;
      x += 8 * TableCos(turn);
      y += 8 * TableSin(turn);
    }
    EXPECT_EQ(drawn[0].Turn, turn);
    EXPECT_DOUBLE_EQ(drawn[0].X, x);
    EXPECT_DOUBLE_EQ(drawn[0].Y, y);
  }

  // Once its explosion has arrived the vehicle is not drawn, whatever state comes late.
  host.AddLocalEvent(TEventKind::Boom, 50, 60);
  toAnn(1040);
  EXPECT_TRUE(ann.RemoteVehicles(1040).empty());
}

TEST(ArenaNode, HeadingsFromTheNetworkWrapLikeEveryHeading) {
  TArenaNode host(HostConfig(), 0);
  TArenaNode ann(ClientConfig(kAnn, "Ann"), 0);
  const auto toAnn = [&](std::uint32_t now) {
    for (const TOutgoing& o : host.Outgoing(now)) {
      if (o.Address == kAnnAddr) {
        ASSERT_TRUE(ann.Receive(kHostAddr, o.Bytes.data(), o.Bytes.size(), now));
      }
    }
  };
  // Headings at the ends of the range: the turn between them and the steps drawn ahead are
  // taken modulo 2^32, never as a signed overflow.
  host.LocalTick(10, TVehicleReport{kHost, 10, 100, 200, INT32_MAX});
  toAnn(1000);
  host.LocalTick(11, TVehicleReport{kHost, 11, 108, 200, INT32_MIN + 2});
  toAnn(1016);
  const std::vector<TVehicleReport> drawn = ann.RemoteVehicles(1070);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].Turn, INT32_MIN + 2 + 3 * 3);
}

TEST(ArenaNode, APlayerWhoIsGoneIsSentOneDatagramASecondAtMost) {
  TArenaNode host(HostConfig(), 0);
  // Neither client ever speaks: until they count as gone each gets a datagram every tick,
  // then one a second.
  std::map<std::uint32_t, int> before, after;
  for (std::uint32_t now = 16; now <= 10000; now += 16)
    for (const TOutgoing& o : host.Outgoing(now)) ++(now < kGoneAfterMs ? before : after)[o.Address];
  for (const std::uint32_t client : {kAnnAddr, kBobAddr}) {
    EXPECT_EQ(before[client], static_cast<int>(kGoneAfterMs / 16)) << client;
    EXPECT_GE(after[client], 6) << client;
    EXPECT_LE(after[client], 8) << client;
  }
}

TEST(ArenaNode, AnAcknowledgementBeyondTheStreamCannotSkipOrOverrun) {
  TArenaNode host(HostConfig(), 0);
  TArenaNode ann(ClientConfig(kAnn, "Ann"), 0);
  const auto first = host.Outgoing(0);
  for (const TOutgoing& o : first) {
    if (o.Address == kAnnAddr) {
      ASSERT_TRUE(ann.Receive(kHostAddr, o.Bytes.data(), o.Bytes.size(), 0));
    }
  }
  // Ann claims to hold every event the host will ever make.
  TArenaMessage claim = *Parse(ann.Outgoing(0).at(0).Bytes.data(), ann.Outgoing(0).at(0).Bytes.size());
  claim.Acks[kHost] = 0xFFFFFFFF;
  const std::vector<std::uint8_t> bytes = Encode(claim);
  ASSERT_TRUE(host.Receive(kAnnAddr, bytes.data(), bytes.size(), 0));
  // The host's next segments still go to her.
  host.LocalTick(1, TVehicleReport{kHost, 1, 1, 1, 0});
  host.AddLocalEvent(TEventKind::Segment, 7, 8);
  for (const TOutgoing& o : host.Outgoing(16)) {
    if (o.Address == kAnnAddr) {
      ASSERT_TRUE(ann.Receive(kHostAddr, o.Bytes.data(), o.Bytes.size(), 16));
    }
  }
  EXPECT_EQ(ann.Events(kHost).size(), 1u);
}
