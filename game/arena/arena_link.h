// SPDX-License-Identifier: GPL-3.0-or-later
// arena_link.h -- the shared arena's datagrams as the game sees them: the program's UDP
// sockets, or a test's queue.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace quellrun {

class TArenaLink {
 public:
  virtual ~TArenaLink() = default;
  virtual void Send(std::uint32_t address, std::span<const std::uint8_t> bytes) = 0;
  // The next datagram that has come, and its sender's IPv4 address; false when none waits.
  virtual bool Receive(std::vector<std::uint8_t>& bytes, std::uint32_t& address) = 0;
};

}  // namespace quellrun
