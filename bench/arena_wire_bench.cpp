// SPDX-License-Identifier: GPL-3.0-or-later
// arena_wire_bench.cpp -- what a shared arena's datagram costs its receiver: a client's and a
// host's datagram of a three-player round checked (its tag with the direction's key) and
// parsed whole, and the two kinds of rubbish dropped: a datagram that is not the arena's, and
// one whose tag is forged. Also the sender's cost of encoding and tagging one.
#include <benchmark/benchmark.h>

#include <vector>

#include "game/arena/arena_wire.h"

namespace {

using namespace quellrun;

// A client's datagram in the middle of a round: it holds three streams and sends two ticks.
TClientMessage Client() {
  TClientMessage m;
  m.Match = 1;
  m.Round = 3;
  m.PingMs = 912345;
  m.RosterHeld = 1;
  m.HeldFrom = 600;
  m.HeldMask = 0b111;
  m.Held = {602, 601, 603};
  m.Own = TSteerRun{1, 603, {TSteer::Left, TSteer::Straight}};
  return m;
}

// The host's answer: three players' states and the two others' latest ticks.
THostMessage Host() {
  THostMessage m;
  m.HostMs = 912400;
  m.EchoPingMs = 912345;
  m.EchoHoldMs = 3;
  m.Match = 1;
  m.Round = 3;
  m.Phase = TArenaPhase::Running;
  m.PhaseMs = 902000;
  m.Target = 20;
  m.Players = {{0, TPlayerKind::Host, {}, 4, 2, 3, true}, {1, TPlayerKind::Client, {}, 2, 2, 8, true},
               {2, TPlayerKind::Client, {}, 1, 2, 13, true}};
  m.RosterVersion = 1;
  m.OwnHeld = 603;
  m.Runs = {{0, 603, {TSteer::Straight, TSteer::Right}}, {2, 603, {TSteer::Left}}};
  return m;
}

const TArenaKey& Key() {
  static const TArenaKey key = TArenaKeyPair::Make().Public;
  return key;
}

void BM_ClientDatagramCheckedAndParsed(benchmark::State& state) {
  const std::vector<std::uint8_t> bytes = EncodeClient(TArenaHeader{7, TArenaKind::Client, 1, 1000}, Client(), Key());
  for (auto _ : state) {
    const bool ok = PeekHeader(bytes).has_value() && TagHoldsOn(bytes, Key());
    auto m = ok ? ParseClient(bytes) : std::nullopt;
    benchmark::DoNotOptimize(m);
  }
  state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_ClientDatagramCheckedAndParsed);

void BM_ClientDatagramParsedOnly(benchmark::State& state) {
  const std::vector<std::uint8_t> bytes = EncodeClient(TArenaHeader{7, TArenaKind::Client, 1, 1000}, Client(), Key());
  for (auto _ : state) {
    auto m = ParseClient(bytes);
    benchmark::DoNotOptimize(m);
  }
}
BENCHMARK(BM_ClientDatagramParsedOnly);

void BM_HostDatagramCheckedAndParsed(benchmark::State& state) {
  const std::vector<std::uint8_t> bytes = EncodeHost(TArenaHeader{7, TArenaKind::Host, 0, 1000}, Host(), Key());
  for (auto _ : state) {
    const bool ok = PeekHeader(bytes).has_value() && TagHoldsOn(bytes, Key());
    auto m = ok ? ParseHost(bytes) : std::nullopt;
    benchmark::DoNotOptimize(m);
  }
  state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_HostDatagramCheckedAndParsed);

void BM_ForeignDatagramDropped(benchmark::State& state) {
  std::vector<std::uint8_t> junk(64, 0x41);
  for (auto _ : state) {
    const bool ok = PeekHeader(junk).has_value() && TagHoldsOn(junk, Key());
    benchmark::DoNotOptimize(ok);
  }
}
BENCHMARK(BM_ForeignDatagramDropped);

void BM_ForgedTagDropped(benchmark::State& state) {
  std::vector<std::uint8_t> bytes = EncodeClient(TArenaHeader{7, TArenaKind::Client, 1, 1000}, Client(), Key());
  bytes.back() ^= 1;
  for (auto _ : state) {
    const bool ok = PeekHeader(bytes).has_value() && TagHoldsOn(bytes, Key());
    benchmark::DoNotOptimize(ok);
  }
}
BENCHMARK(BM_ForgedTagDropped);

void BM_HostDatagramEncodedAndTagged(benchmark::State& state) {
  const THostMessage m = Host();
  std::uint64_t counter = 1;
  for (auto _ : state) {
    auto bytes = EncodeHost(TArenaHeader{7, TArenaKind::Host, 0, counter++}, m, Key());
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_HostDatagramEncodedAndTagged);

}  // namespace

BENCHMARK_MAIN();
