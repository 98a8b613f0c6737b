// l_net.cpp -- datagram framing, acknowledgements and the duplicate ring; the socket calls
// themselves are in socket_posix.cpp.
#include "net/l_net.h"

#include <cstring>

#include "net/socket_io.h"

namespace {

TNetState g_net;

enum : std::uint8_t { kKindPlain = 0, kKindAck = 1, kKindAcknowledged = 2 };

// A receive queue large enough to ride out a burst of lobby traffic between two polls.
constexpr int kReceiveQueueBytes = 4 * 1024 * 1024;

bool HasSocket() { return g_net.NetReady && g_net.NetSocket > 0; }

std::uint32_t Destination(const char* address) {
  return address ? net_io::ParseAddress(address) : 0xFFFFFFFFu;
}

}  // namespace

const TNetState& NetState() { return g_net; }

bool NetWaiting() { return HasSocket() && net_io::Readable(g_net.NetSocket); }

std::uint32_t NetDestination(const std::string& address) { return net_io::ParseAddress(address); }

bool NetStartup() {
  NetShutdown();
  g_net.NetReady = false;
  if (!net_io::Startup()) return false;
  g_net.NetReady = true;
  NetBeginDatagram();
  g_net.NetSocket = -1;
  g_net.NetPending.clear();
  g_net.NetNextId = 1;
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

void NetBeginDatagram() { g_net.NetSendLength = 1; }

bool NetAppend(const void* bytes, std::int32_t count) {
  if (!HasSocket() || count <= 0) return false;
  if (static_cast<std::int64_t>(g_net.NetSendLength) + count >= kNetBufferSize) return false;
  std::memcpy(g_net.NetSendBuffer.get() + g_net.NetSendLength, bytes, static_cast<std::size_t>(count));
  g_net.NetSendLength += count;
  return true;
}

std::int32_t NetSendTo(const char* address, std::uint16_t port, bool acknowledged) {
  if (!HasSocket()) return 0;
  const std::uint32_t to = Destination(address);
  std::uint8_t* buf = g_net.NetSendBuffer.get();
  if (!acknowledged || !address) {
    buf[0] = kKindPlain;
    return net_io::SendTo(g_net.NetSocket, buf, g_net.NetSendLength, to, port);
  }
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
  rec->Data.resize(static_cast<std::size_t>(g_net.NetSendLength) + 2);
  rec->Data[0] = kKindAcknowledged;
  rec->Data[1] = static_cast<std::uint8_t>(id & 0xFF);
  rec->Data[2] = static_cast<std::uint8_t>(id >> 8);
  std::memcpy(rec->Data.data() + 3, buf + 1, static_cast<std::size_t>(g_net.NetSendLength - 1));
  const TAPLpacket& sent = *rec;
  g_net.NetPending.push_back(std::move(rec));
  return net_io::SendTo(g_net.NetSocket, sent.Data.data(), static_cast<int>(sent.Data.size()), to, port);
}

std::int32_t NetReceive(std::uint8_t* buffer, std::int32_t capacity, std::string& address,
                        std::int32_t& length, std::uint16_t& port) {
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
    if (n <= 0) {
      length = 0;
      return 0;
    }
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
        net_io::SendTo(g_net.NetSocket, ack, 3, from, from_port);
        const std::uint16_t id = static_cast<std::uint16_t>(in[1] | (in[2] << 8));
        bool repeat = false;
        for (const TAPLreg& e : g_net.NetRing) {
          if (e.Id == id && e.Port == from_port && e.Address == address) {
            repeat = true;
            break;
          }
        }
        if (repeat) continue;
        const int n2 = r - 3;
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
