// SPDX-License-Identifier: GPL-3.0-or-later
// fuzz_arena.cpp -- libFuzzer target for the shared arena's datagrams: parses the input,
// checks that what parses encodes back to the same bytes, and hands it to a host and to a
// client as if it came from their peers. Not part of the normal build; see docs/fuzzing.md.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "game/arena/arena_node.h"
#include "game/arena/arena_protocol.h"

using namespace quellrun::arena;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (const auto m = Parse(data, size)) {
    const std::vector<std::uint8_t> again = Encode(*m);
    if (again.size() != size || !std::equal(again.begin(), again.end(), data)) std::abort();
  }
  // A host with two client rows, and a client, each fed the input twice (a repeat) and then
  // asked for what they would send.
  TArenaNode host(TArenaConfig{true, 0, "Host", 0x5EED, {{1, 2}, {2, 5}}, {{2, "Ann"}, {5, "Bob"}}}, 0);
  TArenaNode client(TArenaConfig{false, 2, "Ann", 0, {{9, 0}}, {}}, 0);
  for (std::uint32_t now : {10u, 20u}) {
    host.Receive(1, data, size, now);
    client.Receive(9, data, size, now);
  }
  host.LocalTick(3, TVehicleReport{0, 3, 1, 2, 3});
  host.AddLocalEvent(TEventKind::Segment, 4, 5);
  for (const TOutgoing& o : host.Outgoing(200))
    if (o.Bytes.size() > kArenaMaxDatagram || !Parse(o.Bytes.data(), o.Bytes.size())) std::abort();
  for (const TOutgoing& o : client.Outgoing(200))
    if (o.Bytes.size() > kArenaMaxDatagram || !Parse(o.Bytes.data(), o.Bytes.size())) std::abort();
  (void)host.TakeDelivered();
  (void)client.TakeDelivered();
  (void)client.RemoteVehicles(210);
  (void)client.Result(210);
  return 0;
}
