// SPDX-License-Identifier: GPL-3.0-or-later
// l_net.cpp -- datagram framing, acknowledgements and the duplicate ring; the socket calls
// themselves are in socket_posix.cpp.
#include "net/l_net.h"

#include <algorithm>
#include <cstring>

#include "net/socket_io.h"

namespace quellrun {

namespace {

// The layer's only state, private to this file; other files read it through NetState() and change
// it only through the functions below.
TNetState g_net;

// Values of byte 0 of every datagram; NetSendTo writes byte 0 itself at send time, so callers
// append payload only.
enum : std::uint8_t { kKindPlain = 0, kKindAck = 1, kKindAcknowledged = 2 };

// A receive queue large enough to ride out a burst of lobby traffic between two polls.
constexpr int kReceiveQueueBytes = 4 * 1024 * 1024;

// The buffers exist from NetStartup on, so a socket above 0 on a ready layer is enough for the
// send and receive paths to use them.
bool HasSocket() { return g_net.NetReady && g_net.NetSocket > 0; }

std::uint32_t Destination(const char* address) {
  return address ? net_io::ParseAddress(address) : 0xFFFFFFFFu;
}

constexpr std::uint32_t kLimitedBroadcast = 0xFFFFFFFFu;
// How long our own broadcast is remembered for recognising its copies.
constexpr std::uint32_t kOwnBroadcastMemoryMs = 2000;

// 64-bit FNV-1a: xor in each byte, then multiply; equal datagrams hash alike, so copies of one
// broadcast are recognised without keeping their bytes.
std::uint64_t Fnv1a(const std::uint8_t* data, std::size_t size) {
  std::uint64_t h = 1469598103934665603ull;
  for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 1099511628211ull;
  return h;
}

void ReadInterfacesIfStale(std::uint32_t now) {
  // Unsigned subtraction keeps the age right across the clock's wrap: read at 0xFFFFFF00 and now
  // 0x00000100 gives 512 ms, still fresh.
  if (g_net.NetInterfacesRead && now - g_net.NetInterfacesReadAt < kNetInterfacesMaxAgeMs) return;
  const std::vector<net_io::TIpv4Interface> interfaces = net_io::ListIpv4Interfaces();
  g_net.NetBroadcasts = NetBroadcastTargets(interfaces);
  g_net.NetOwnAddresses.clear();
  for (const net_io::TIpv4Interface& i : interfaces) g_net.NetOwnAddresses.push_back(i.Address);
  g_net.NetInterfacesReadAt = now;
  g_net.NetInterfacesRead = true;
}

// A copy of a broadcast we sent on several interfaces, other than the first to come back.
bool IsRepeatedOwnBroadcast(std::uint32_t from, const std::uint8_t* data, int size, std::uint32_t now) {
  // Stale entries go first, so hash matches only concern recent sends and the list stays short.
  std::erase_if(g_net.NetOwnBroadcasts,
                [&](const TNetState::TOwnBroadcast& b) { return now - b.SentAt > kOwnBroadcastMemoryMs; });
  if (g_net.NetOwnBroadcasts.empty()) return false;
  // Only datagrams from one of this host's own addresses can be copies of our broadcast; a peer
  // sending identical bytes is never filtered.
  if (std::find(g_net.NetOwnAddresses.begin(), g_net.NetOwnAddresses.end(), from) == g_net.NetOwnAddresses.end())
    return false;
  const std::uint64_t hash = Fnv1a(data, static_cast<std::size_t>(size));
  // Only the first entry with a matching hash is consulted: its first copy passes and marks it
  // heard, each later copy within the window is dropped.
  for (TNetState::TOwnBroadcast& b : g_net.NetOwnBroadcasts) {
    if (b.Hash != hash) continue;
    if (b.Heard) return true;
    b.Heard = true;
    return false;
  }
  return false;
}

}  // namespace

const TNetState& NetState() { return g_net; }

bool NetWaiting() { return HasSocket() && net_io::Readable(g_net.NetSocket); }

std::uint32_t NetDestination(const std::string& address) { return net_io::ParseAddress(address); }

// A started layer is shut down first, freeing its buffers, which are allocated anew below;
// NetNextId 1 makes the first acknowledged send compute id 2, raised to kNetFirstId.
bool NetStartup() {
  NetShutdown();
  g_net.NetReady = false;
  if (!net_io::Startup()) return false;
  g_net.NetReady = true;
  NetBeginDatagram();
  g_net.NetSocket = -1;
  g_net.NetPending.clear();
  g_net.NetNextId = 1;
  g_net.NetInterfacesRead = false;
  g_net.NetOwnBroadcasts.clear();
  if (!g_net.NetSendBuffer) g_net.NetSendBuffer = std::make_unique<std::uint8_t[]>(kNetBufferSize);
  if (!g_net.NetRecvBuffer) g_net.NetRecvBuffer = std::make_unique<std::uint8_t[]>(kNetBufferSize);
  return true;
}

void NetShutdown() {
  if (!g_net.NetReady) return;
  if (g_net.NetSocket > 0) net_io::Close(g_net.NetSocket);
  g_net.NetSocket = -1;
  g_net.NetSendBuffer.reset();
  g_net.NetRecvBuffer.reset();
  g_net.NetPending.clear();
  net_io::Cleanup();
  g_net.NetReady = false;
}

// Any previous socket is closed before the new one is tried, so on failure the layer has none;
// failing to get broadcast permission or the larger queue does not fail the open.
std::int32_t NetOpenPort(std::uint16_t port) {
  if (g_net.NetSocket > 0) {
    net_io::Close(g_net.NetSocket);
    g_net.NetSocket = -1;
  }
  int s = net_io::CreateUdpSocket();
  if (s <= 0) return 0;
  if (!net_io::SetNonBlocking(s)) {
    net_io::Close(s);
    return 0;
  }
  net_io::EnableBroadcast(s);
  if (!net_io::Bind(s, port)) {
    net_io::Close(s);
    return 0;
  }
  net_io::RequestReceiveBuffer(s, kReceiveQueueBytes);
  g_net.NetSocket = s;
  return s;
}

// Length 1 reserves byte 0 for the kind.
void NetBeginDatagram() { g_net.NetSendLength = 1; }

bool NetAppend(const void* bytes, std::int32_t count) {
  if (!HasSocket() || count <= 0) return false;
  // The 64-bit sum keeps a huge count from overflowing; the >= test caps the length at 65506 with
  // the kind byte, so 65505 payload bytes are accepted and 65506 refused.
  if (static_cast<std::int64_t>(g_net.NetSendLength) + count >= kNetBufferSize) return false;
  std::memcpy(g_net.NetSendBuffer.get() + g_net.NetSendLength, bytes, static_cast<std::size_t>(count));
  g_net.NetSendLength += count;
  return true;
}

std::int32_t NetSendTo(const char* address, std::uint16_t port, bool acknowledged) {
  if (!HasSocket()) return 0;
  const std::uint32_t to = Destination(address);
  std::uint8_t* buf = g_net.NetSendBuffer.get();
  // Broadcasts are always plain, whatever the acknowledged flag says.
  if (!address) {
    buf[0] = kKindPlain;
    const std::uint32_t now = net_io::TickCount();
    ReadInterfacesIfStale(now);
    // Hashed with the kind byte already written, the same bytes the receive side hashes; recorded
    // only for more than one target, since one target yields one copy.
    if (g_net.NetBroadcasts.size() > 1)
      g_net.NetOwnBroadcasts.push_back({Fnv1a(buf, static_cast<std::size_t>(g_net.NetSendLength)), now, false});
    // Stays -1 unless some target took the datagram; otherwise the count of the last successful
    // send.
    std::int32_t result = -1;
    for (std::uint32_t target : g_net.NetBroadcasts) {
      const int sent = net_io::SendTo(g_net.NetSocket, buf, g_net.NetSendLength, target, port);
      if (sent >= 0) result = sent;
    }
    return result;
  }
  if (!acknowledged) {
    buf[0] = kKindPlain;
    return net_io::SendTo(g_net.NetSocket, buf, g_net.NetSendLength, to, port);
  }
  // Ids wrap in 16 bits and skip those below kNetFirstId: after 65535 the sum wraps to 0 and
  // becomes 5.
  std::uint16_t id = static_cast<std::uint16_t>(g_net.NetNextId + 1);
  if (id < kNetFirstId) id = kNetFirstId;
  g_net.NetNextId = id;

  auto rec = std::make_unique<TAPLpacket>();
  rec->State = 1;
  rec->Id = id;
  rec->SentAt = net_io::TickCount();
  rec->Length = static_cast<std::uint16_t>(g_net.NetSendLength);
  rec->Port = port;
  rec->Address = address;
  // The kind byte becomes kind plus two little-endian id bytes, so the datagram grows by two:
  // NetSendLength 11 (10 payload bytes) sends 13 bytes.
  rec->Data.resize(static_cast<std::size_t>(g_net.NetSendLength) + 2);
  rec->Data[0] = kKindAcknowledged;
  rec->Data[1] = static_cast<std::uint8_t>(id & 0xFF);
  rec->Data[2] = static_cast<std::uint8_t>(id >> 8);
  std::memcpy(rec->Data.data() + 3, buf + 1, static_cast<std::size_t>(g_net.NetSendLength - 1));
  // Taken before the move; moving the unique_ptr leaves the record in place, so `sent` still names
  // it.
  const TAPLpacket& sent = *rec;
  g_net.NetPending.push_back(std::move(rec));
  // The record stays in NetPending even if this send fails; only a matching kind-1 reply changes
  // its State.
  return net_io::SendTo(g_net.NetSocket, sent.Data.data(), static_cast<int>(sent.Data.size()), to, port);
}

std::int32_t NetReceive(std::uint8_t* buffer, std::int32_t capacity, std::string& address,
                        std::int32_t& length, std::uint16_t& port) {
  // The receive buffer holds kNetBufferSize bytes, so a larger capacity is refused.
  if (!HasSocket() || capacity <= 0 || capacity > kNetBufferSize) return 0;
  std::uint8_t* in = g_net.NetRecvBuffer.get();
  // Datagrams that carry no message for the caller (acknowledgements, repeats, unknown
  // kinds, truncated headers) are consumed and reading goes on: a loop, not recursion, so
  // a long run of them cannot exhaust the stack.
  for (;;) {
    std::uint32_t from = 0;
    std::uint16_t from_port = 0;
    const int r = net_io::ReceiveFrom(g_net.NetSocket, in, capacity, &from, &from_port);
    if (r <= 0) {
      length = -1;
      return -1;
    }
    const int n = r - 1;
    // A datagram of the kind byte alone returns 0, whatever its kind.
    if (n <= 0) {
      length = 0;
      return 0;
    }
    if (IsRepeatedOwnBroadcast(from, in, r, net_io::TickCount())) continue;
    // Written before the kind is examined, so consumed acknowledgements and repeats also overwrite
    // the caller's address and port.
    address = net_io::FormatAddress(from);
    port = from_port;

    switch (in[0]) {
      case kKindPlain:
        std::memcpy(buffer, in + 1, static_cast<std::size_t>(n));
        length = n;
        return n;

      case kKindAck: {
        if (r < 3) continue;  // no id: nothing to match
        const std::uint16_t id = static_cast<std::uint16_t>(in[1] | (in[2] << 8));
        for (auto& rec : g_net.NetPending) {
          // Addresses are compared as text: the record holds what the caller passed to NetSendTo,
          // the reply what FormatAddress produces.
          if (rec->Id == id && rec->Port == from_port && rec->Address == address) {
            rec->State = 255;
            break;
          }
        }
        continue;
      }

      case kKindAcknowledged: {
        if (r < 3) continue;  // no id: cannot be acknowledged or filtered
        const std::uint8_t ack[3] = {kKindAck, in[1], in[2]};
        // Acknowledged before the repeat check, so a resent datagram whose first acknowledgement
        // was lost is acknowledged again but not delivered again.
        net_io::SendTo(g_net.NetSocket, ack, 3, from, from_port);
        const std::uint16_t id = static_cast<std::uint16_t>(in[1] | (in[2] << 8));
        bool repeat = false;
        // The ring remembers the last 128 delivered acknowledged datagrams; a copy arriving after
        // 128 newer ones is delivered again.
        for (const TAPLreg& e : g_net.NetRing) {
          if (e.Id == id && e.Port == from_port && e.Address == address) {
            repeat = true;
            break;
          }
        }
        if (repeat) continue;
        const int n2 = r - 3;
        // With r == 3 nothing is copied and 0 is returned, but the id is still recorded.
        if (n2 > 0) std::memcpy(buffer, in + 3, static_cast<std::size_t>(n2));
        g_net.NetRing[static_cast<std::size_t>(g_net.NetRingPos)] = TAPLreg{id, from_port, address};
        g_net.NetRingPos = (g_net.NetRingPos + 1) % kNetRingSize;
        length = n2;
        return n2;
      }

      default:
        continue;  // unknown kind: never hand the caller stale bytes
    }
  }
}

std::vector<std::uint32_t> NetBroadcastTargets(const std::vector<net_io::TIpv4Interface>& interfaces) {
  std::vector<std::uint32_t> targets;
  for (const net_io::TIpv4Interface& i : interfaces) {
    if (!i.Up || !i.CanBroadcast || i.Loopback) continue;
    // An address configured without a broadcast address is listed with its own address in
    // that place; its subnet's broadcast address is then the one with all host bits set.
    std::uint32_t broadcast = i.Broadcast;
    if (broadcast == 0 || broadcast == i.Address) {
      if ((i.Netmask | 0x1u) == 0xFFFFFFFFu) continue;  // a /31 or /32 has no broadcast address
      // Example: a /24 mask leaves the low 8 bits for hosts, so the address with those 8 bits set
      // is the subnet broadcast.
      broadcast = i.Address | ~i.Netmask;
    }
    // Several addresses on one subnet share a broadcast address; it is kept once, so no target
    // gets the datagram twice.
    if (std::find(targets.begin(), targets.end(), broadcast) == targets.end()) targets.push_back(broadcast);
  }
  if (targets.empty()) targets.push_back(kLimitedBroadcast);
  return targets;
}

}  // namespace quellrun
