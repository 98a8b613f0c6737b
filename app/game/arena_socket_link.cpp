// SPDX-License-Identifier: GPL-3.0-or-later
// arena_socket_link.cpp -- the shared arena's datagrams on one socket per peer.
#include "app/game/arena_socket_link.h"

#include <random>

#include "game/arena/arena_wire.h"

namespace quellrun {

TArenaSocketLink::TArenaSocketLink(const std::vector<std::uint32_t>& peers, const TSendDelay& delay) {
  opened_ = !peers.empty();
  for (const std::uint32_t address : peers) {
    auto socket = std::make_unique<TDatagramSocket>();
    if (!socket->OpenTo(kArenaPort, address, kArenaPort)) {
      opened_ = false;
      continue;
    }
    if (delay.Active()) socket->SetSendDelay(delay, std::random_device{}());
    peers_.push_back(TPeer{address, std::move(socket)});
  }
}

void TArenaSocketLink::Send(std::uint32_t address, std::span<const std::uint8_t> bytes) {
  for (TPeer& p : peers_)
    if (p.Address == address) p.Socket->SendTo(address, kArenaPort, bytes.data(), bytes.size());
}

bool TArenaSocketLink::Receive(std::vector<std::uint8_t>& bytes, std::uint32_t& address) {
  // Larger than any arena datagram, so that an oversized one is recognised and dropped.
  bytes.resize(kArenaMaxDatagram + 1);
  // The peers' sockets in turn, starting after the one read last, so that none waits on
  // another's queue; datagrams too long, and reads that fail, are skipped, a bounded number.
  for (std::size_t k = 0; k < peers_.size(); ++k) {
    TPeer& p = peers_[(next_ + k) % peers_.size()];
    p.Socket->Flush();  // held-back datagrams whose time has come go out first
    for (int skipped = 0; skipped < 64; ++skipped) {
      std::size_t size = 0;
      std::uint16_t port = 0;
      const TDatagramSocket::TRead read = p.Socket->Receive(bytes.data(), bytes.size(), size, address, port);
      if (read == TDatagramSocket::TRead::Nothing) break;
      if (read == TDatagramSocket::TRead::Dropped || size > kArenaMaxDatagram) continue;
      bytes.resize(size);
      next_ = (next_ + k + 1) % peers_.size();
      return true;
    }
  }
  return false;
}

}  // namespace quellrun
