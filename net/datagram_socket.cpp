// SPDX-License-Identifier: GPL-3.0-or-later
// datagram_socket.cpp -- a UDP socket of its own, with an optional user-space send delay.
#include "net/datagram_socket.h"

#include <algorithm>

#include "net/socket_io.h"

namespace quellrun {

TDatagramSocket::~TDatagramSocket() { Close(); }

// Close comes first, so reopening drops the old socket and any held datagrams. On any failed step
// the new socket is closed and socket_ stays -1. The receive buffer request's result is not
// checked.
bool TDatagramSocket::Open(std::uint16_t port) {
  Close();
  const int s = net_io::CreateUdpSocket();
  if (s <= 0) return false;
  if (!net_io::SetNonBlocking(s) || !net_io::Bind(s, port)) {
    net_io::Close(s);
    return false;
  }
  net_io::RequestReceiveBuffer(s, 1 << 20);
  socket_ = s;
  return true;
}

// Like Open, but the port may be shared and the socket is connected to peer:peerPort before use.
bool TDatagramSocket::OpenTo(std::uint16_t port, std::uint32_t peer, std::uint16_t peerPort) {
  Close();
  const int s = net_io::CreateUdpSocket();
  if (s <= 0) return false;
  net_io::AllowSharedPort(s);
  if (!net_io::SetNonBlocking(s) || !net_io::Bind(s, port) || !net_io::Connect(s, peer, peerPort)) {
    net_io::Close(s);
    return false;
  }
  net_io::RequestReceiveBuffer(s, 1 << 20);
  socket_ = s;
  return true;
}

// Held datagrams not yet due are discarded, never sent.
void TDatagramSocket::Close() {
  if (socket_ > 0) net_io::Close(socket_);
  socket_ = -1;
  held_.clear();
}

// The same seed gives the same sequence of waits and duplicates.
void TDatagramSocket::SetSendDelay(const TSendDelay& delay, std::uint32_t seed) {
  delay_ = delay;
  random_.seed(seed);
}

// True only when the whole datagram went out. Payloads above kMaxUdpPayload are refused without a
// send.
bool TDatagramSocket::SendNow(std::uint32_t address, std::uint16_t port, const std::uint8_t* data, std::size_t size) {
  if (socket_ <= 0 || size > static_cast<std::size_t>(net_io::kMaxUdpPayload)) return false;
  return net_io::SendTo(socket_, data, static_cast<int>(size), address, port) == static_cast<int>(size);
}

// With a delay active, this returns true as soon as the copies are queued, whatever later sends
// do. Each copy waits DelayMs plus a jitter drawn from -JitterMs to JitterMs, clamped at zero:
// DelayMs 100 and JitterMs 30 give 70 to 130. A DuplicatePercent chance adds a second copy.
bool TDatagramSocket::SendTo(std::uint32_t address, std::uint16_t port, const std::uint8_t* data, std::size_t size) {
  if (!delay_.Active()) return SendNow(address, port, data, size);
  if (socket_ <= 0) return false;
  const std::uint32_t now = net_io::TickCount();
  // An empty queue restarts the base, which keeps due values small.
  if (held_.empty()) heldBase_ = now;
  const int copies = std::uniform_int_distribution<int>(0, 99)(random_) < delay_.DuplicatePercent ? 2 : 1;
  for (int c = 0; c < copies; ++c) {
    const std::int64_t wait = std::max<std::int64_t>(
        0, static_cast<std::int64_t>(delay_.DelayMs) +
               std::uniform_int_distribution<std::int64_t>(-static_cast<std::int64_t>(delay_.JitterMs), delay_.JitterMs)(random_));
    // Keys count from heldBase_, so the order survives the clock wrapping.
    const std::uint32_t due = now - heldBase_ + static_cast<std::uint32_t>(wait);
    held_.emplace(due, THeld{address, port, std::vector<std::uint8_t>(data, data + size)});
  }
  // Copies whose wait came out zero go out at once. Later ones leave only when Flush is called
  // again.
  Flush();
  return true;
}

// Sends, in due order, every held datagram whose time has come. Each is erased whether or not its
// send succeeded.
void TDatagramSocket::Flush() {
  if (held_.empty()) return;
  const std::uint32_t now = net_io::TickCount() - heldBase_;
  while (!held_.empty() && held_.begin()->first <= now) {
    const THeld& d = held_.begin()->second;
    SendNow(d.Address, d.Port, d.Bytes.data(), d.Bytes.size());
    held_.erase(held_.begin());
  }
}

// Reads at most kMaxUdpPayload bytes, whatever the caller's capacity.
TDatagramSocket::TRead TDatagramSocket::Receive(std::uint8_t* buffer, std::size_t capacity, std::size_t& size,
                                                std::uint32_t& address, std::uint16_t& port) {
  if (socket_ <= 0) return TRead::Nothing;
  const int cap = static_cast<int>(std::min<std::size_t>(capacity, net_io::kMaxUdpPayload));
  const int n = net_io::ReceiveFrom(socket_, buffer, cap, &address, &port);
  if (n >= 0) {
    size = static_cast<std::size_t>(n);
    return TRead::Datagram;
  }
  // Nothing read: either nothing waits, or the datagram was too long or the read failed,
  // in which case the socket still holds something (or reports it) and reading goes on.
  return net_io::Readable(socket_) ? TRead::Dropped : TRead::Nothing;
}

}  // namespace quellrun
