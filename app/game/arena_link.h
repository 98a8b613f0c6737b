// SPDX-License-Identifier: GPL-3.0-or-later
// arena_link.h -- the shared arena's datagrams on the program's own UDP socket (port 21667).
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "game/arena/arena_play.h"
#include "net/datagram_socket.h"

namespace quellrun {

class TArenaSocketLink : public quellrun::TArenaLink {
 public:
  // Opens the arena's port on every address; Opened() tells whether it could. What it
  // sends is held back by `delay` (none by default), for trying the game over a slow link.
  explicit TArenaSocketLink(const quellrun::TSendDelay& delay = {});
  bool Opened() const { return socket_.IsOpen(); }

  void Send(std::uint32_t address, std::span<const std::uint8_t> bytes) override;
  bool Receive(std::vector<std::uint8_t>& bytes, std::uint32_t& address) override;

 private:
  quellrun::TDatagramSocket socket_;
};

}  // namespace quellrun
