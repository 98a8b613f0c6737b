// SPDX-License-Identifier: GPL-3.0-or-later
// datagram_socket.h -- a UDP socket of its own beside the lobby's datagram layer (the shared
// arena's): non-blocking, bound to one port on every address. What it sends can be held
// back in user space for a while, to try the game over a slow, jittery network.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

namespace quellrun {

// Holding back what is sent: each datagram waits DelayMs +- JitterMs (uniform, so later
// ones may overtake earlier ones), and DuplicatePercent of them go out twice.
struct TSendDelay {
  std::uint32_t DelayMs = 0;
  std::uint32_t JitterMs = 0;
  int DuplicatePercent = 0;
  bool Active() const { return DelayMs > 0 || JitterMs > 0 || DuplicatePercent > 0; }
};

class TDatagramSocket {
 public:
  TDatagramSocket() = default;
  ~TDatagramSocket();
  TDatagramSocket(const TDatagramSocket&) = delete;
  TDatagramSocket& operator=(const TDatagramSocket&) = delete;

  // Opens a non-blocking socket bound to `port` on every address (closing one opened
  // before). False when it cannot be made or bound.
  bool Open(std::uint16_t port);
  // Opens a socket bound to `port` that hears `peer` (IPv4, host byte order) at `peerPort`
  // alone: the system hands it that peer's datagrams and nobody else's, so a flood from
  // elsewhere never fills its queue. Several such sockets share the port, one a peer.
  bool OpenTo(std::uint16_t port, std::uint32_t peer, std::uint16_t peerPort);
  void Close();
  bool IsOpen() const { return socket_ > 0; }

  void SetSendDelay(const TSendDelay& delay, std::uint32_t seed);

  // Sends a datagram to the IPv4 address (host byte order) and port, at once or after the
  // send delay. False on a send error, or when nothing is open.
  bool SendTo(std::uint32_t address, std::uint16_t port, const std::uint8_t* data, std::size_t size);
  // Sends the held-back datagrams whose time has come (nothing without a send delay).
  void Flush();
  // Datagrams still held back.
  std::size_t Held() const { return held_.size(); }

  enum class TRead {
    Datagram,  // one datagram is in the buffer
    Dropped,   // one was dropped (longer than the buffer, or a receive error); more may wait
    Nothing,   // nothing is waiting
  };
  // Reads one waiting datagram of at most `capacity` bytes; `size`, `address` and `port`
  // are written for a Datagram.
  TRead Receive(std::uint8_t* buffer, std::size_t capacity, std::size_t& size, std::uint32_t& address,
                std::uint16_t& port);

 private:
  struct THeld {
    std::uint32_t Address;
    std::uint16_t Port;
    std::vector<std::uint8_t> Bytes;
  };
  bool SendNow(std::uint32_t address, std::uint16_t port, const std::uint8_t* data, std::size_t size);

  int socket_ = -1;
  TSendDelay delay_;
  std::mt19937 random_;
  std::multimap<std::uint32_t, THeld> held_;  // by the clock time they are due (ms, wrapping)
  std::uint32_t heldBase_ = 0;                 // clock when the first held datagram was queued
};

}  // namespace quellrun
