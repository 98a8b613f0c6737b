// SPDX-License-Identifier: GPL-3.0-or-later
// arena_link.cpp -- the shared arena's datagrams on the program's own UDP socket.
#include "app/game/arena_link.h"

#include <random>


namespace quellrun {

TArenaSocketLink::TArenaSocketLink(const quellrun::TSendDelay& delay) {
  if (!socket_.Open(quellrun::arena::kArenaPort)) return;
  if (delay.Active()) socket_.SetSendDelay(delay, std::random_device{}());
}

void TArenaSocketLink::Send(std::uint32_t address, std::span<const std::uint8_t> bytes) {
  socket_.SendTo(address, quellrun::arena::kArenaPort, bytes.data(), bytes.size());
}

bool TArenaSocketLink::Receive(std::vector<std::uint8_t>& bytes, std::uint32_t& address) {
  socket_.Flush();  // held-back datagrams whose time has come go out first
  // Larger than any arena datagram, so that an oversized one is recognised and dropped.
  bytes.resize(quellrun::arena::kArenaMaxDatagram + 1);
  // Datagrams too long, or reads that fail, are skipped; a bounded number per call, so a
  // flood of them cannot hold the frame up.
  for (int skipped = 0; skipped < 64; ++skipped) {
    std::size_t size = 0;
    std::uint16_t port = 0;
    switch (socket_.Receive(bytes.data(), bytes.size(), size, address, port)) {
      case TDatagramSocket::TRead::Datagram:
        if (size > quellrun::arena::kArenaMaxDatagram) continue;
        bytes.resize(size);
        return true;
      case TDatagramSocket::TRead::Dropped:
        continue;
      case TDatagramSocket::TRead::Nothing:
        return false;
    }
  }
  return false;
}

}  // namespace quellrun
