// SPDX-License-Identifier: GPL-3.0-or-later
// fuzz_arena.cpp -- libFuzzer target for the shared arena's datagrams. Each input is the
// content of a datagram (header and body) that an authentic peer would seal: it is sealed
// with the right key, so the checks behind authentication are what is fuzzed, as a player
// with a modified program would reach them. What parses must encode back to the same bytes;
// a host and a client are handed it twice (a repeat) and asked what they would send, which
// must stay within a datagram and parse. Not part of the normal build; see docs/fuzzing.md.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "game/arena/arena_client.h"
#include "game/arena/arena_host.h"

using namespace quellrun;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

std::shared_ptr<const TWorldPictures> Pictures() {
  // A small vehicle and trail are enough: the hit rule only needs their solid pixels.
  auto p = std::make_shared<TWorldPictures>();
  p->Vehicle = TMask{40, 38, std::vector<std::uint64_t>(38, (std::uint64_t{1} << 40) - 1)};
  for (auto& colour : p->Trail)
    for (auto& pattern : colour) pattern = TMask{8, 8, std::vector<std::uint64_t>(8, 0xFF)};
  p->Walls[1] = TMask{32, 32, std::vector<std::uint64_t>(32, 0xFFFFFFFF)};
  p->BoomWidth = 111;
  p->BoomHeight = 104;
  return p;
}

TArenaWorld Field() {
  std::vector<std::int32_t> walls(20 * 12, 0);
  for (int c = 0; c < 20; ++c) walls[static_cast<std::size_t>(c)] = walls[static_cast<std::size_t>(11 * 20 + c)] = 1;
  return TArenaWorld(Pictures(), walls, 20, 12);
}

// The input sealed as a sender with `key` would seal it: with its header's counter (bytes 10
// to 17, little-endian), the tag appended.
std::vector<std::uint8_t> Sealed(const std::uint8_t* data, std::size_t size, const TArenaKey& key) {
  std::vector<std::uint8_t> out(data, data + size);
  std::uint64_t counter = 0;
  for (std::size_t k = 0; k < 8 && 10 + k < size; ++k) counter |= std::uint64_t{data[10 + k]} << (8 * k);
  const TArenaTag tag = SealTag(key, counter, out);
  out.insert(out.end(), tag.begin(), tag.end());
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const TArenaKeyPair hostKeys = TArenaKeyPair::Make(), clientKeys = TArenaKeyPair::Make();
  static const TArenaSessionKeys hostSide = *HostSessionKeys(hostKeys, clientKeys.Public);
  static const TArenaSessionKeys clientSide = *ClientSessionKeys(clientKeys, hostKeys.Public);
  constexpr std::uint32_t kHostAddr = 1, kClientAddr = 2, kGame = 7;

  // As a client's datagram to the host, and as the host's to the client.
  const std::vector<std::uint8_t> fromClient = Sealed(data, size, clientSide.Send);
  const std::vector<std::uint8_t> fromHost = Sealed(data, size, hostSide.Send);
  if (const auto m = ParseClient(fromClient)) {
    const std::optional<TArenaHeader> h = PeekHeader(fromClient);
    Check(h.has_value() && EncodeClient(*h, *m, clientSide.Send) == fromClient);
  }
  if (const auto m = ParseHost(fromHost)) {
    const std::optional<TArenaHeader> h = PeekHeader(fromHost);
    Check(h.has_value() && EncodeHost(*h, *m, hostSide.Send) == fromHost);
  }

  TArenaHostSetup setup;
  setup.GameId = kGame;
  setup.Self = 0;
  setup.SelfName = "host";
  setup.Clients.push_back(TArenaClientSeat{3, "client", kClientAddr, hostKeys});
  setup.Spawns = {{2, 3}, {2, 8}};
  TArenaHost host(setup, Field(), 1000);
  TArenaClient client(3, "client", kHostAddr, TArenaInvitation{kGame, 0, hostKeys.Public}, Field(), 1000);
  for (std::uint32_t now : {1000u, 1016u, 5000u}) {
    host.Receive(kClientAddr, fromClient, now);
    client.Receive(kHostAddr, fromHost, now);
    host.Advance(now, TSteer::Left);
    client.Advance(now, TSteer::Right);
    for (const TOutgoing& o : host.Outgoing(now)) Check(o.Bytes.size() <= kArenaMaxDatagram && ParseHost(o.Bytes).has_value());
    for (const TOutgoing& o : client.Outgoing(now)) Check(o.Bytes.size() <= kArenaMaxDatagram && ParseClient(o.Bytes).has_value());
  }
  return 0;
}
