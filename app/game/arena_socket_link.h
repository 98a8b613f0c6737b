// SPDX-License-Identifier: GPL-3.0-or-later
// arena_socket_link.h -- the shared arena's datagrams on UDP port 21667: one socket for each
// peer (a host's every client, a client's host), each hearing its peer alone, so that junk
// from anyone else never reaches the game nor crowds out a player's datagrams.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "game/arena/arena_link.h"
#include "net/datagram_socket.h"

namespace quellrun {

class TArenaSocketLink : public TArenaLink {
 public:
  // Opens the arena's port for each peer (IPv4, host byte order); Opened() tells whether all
  // could be. What it sends is held back by `delay` (none by default), for trying the game
  // over a slow link.
  TArenaSocketLink(const std::vector<std::uint32_t>& peers, const TSendDelay& delay = {});
  bool Opened() const { return opened_; }

  void Send(std::uint32_t address, std::span<const std::uint8_t> bytes) override;
  bool Receive(std::vector<std::uint8_t>& bytes, std::uint32_t& address) override;

 private:
  struct TPeer {
    std::uint32_t Address;
    std::unique_ptr<TDatagramSocket> Socket;
  };
  std::vector<TPeer> peers_;
  std::size_t next_ = 0;  // the peer whose socket is read first on the next call
  bool opened_ = false;
};

}  // namespace quellrun
