// SPDX-License-Identifier: GPL-3.0-or-later
// l_net.h -- the lobby's datagram layer: one non-blocking UDP socket, an outgoing datagram
// assembled in a buffer, plain datagrams, acknowledged datagrams with a duplicate filter.
//
// Wire format: byte 0 is the kind. Kind 0 is plain (payload follows); kind 2 is
// acknowledged (a 16-bit little-endian id, then the payload); kind 1 is the 3-byte
// acknowledgement carrying the acknowledged id's two bytes. The layer keeps process-wide
// state and is used from the window thread only.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "net/socket_io.h"

namespace quellrun {

constexpr int kNetBufferSize = net_io::kMaxUdpPayload;
constexpr int kNetRingSize = 128;
constexpr std::uint16_t kNetFirstId = 5;

// One acknowledged datagram sent. `State` is 1 when sent and 255 once acknowledged.
struct TAPLpacket {
  std::uint8_t State = 0;
  std::uint16_t Id = 0;
  std::uint32_t SentAt = 0;
  std::uint16_t Length = 0;
  std::uint16_t Port = 0;
  std::string Address;
  std::vector<std::uint8_t> Data;  // the whole datagram as sent, Length + 2 bytes
};

// One entry of the ring of acknowledged datagrams recently received. The empty entry
// (id 0, port 0, no address) never matches a real datagram.
struct TAPLreg {
  std::uint16_t Id = 0;
  std::uint16_t Port = 0;
  std::string Address;
};

// The layer's state: one instance per process, reachable through NetState().
struct TNetState {
  bool NetReady = false;
  std::int32_t NetSocket = -1;
  std::uint16_t NetNextId = 0;
  std::unique_ptr<std::uint8_t[]> NetSendBuffer;
  std::int32_t NetSendLength = 0;
  std::unique_ptr<std::uint8_t[]> NetRecvBuffer;
  std::vector<std::unique_ptr<TAPLpacket>> NetPending;
  std::array<TAPLreg, kNetRingSize> NetRing{};
  std::int32_t NetRingPos = 0;
  // Where a broadcast goes: the broadcast address of every interface that can carry one,
  // re-read at most once per kNetInterfacesMaxAgeMs, and this host's addresses on them.
  std::vector<std::uint32_t> NetBroadcasts;
  std::vector<std::uint32_t> NetOwnAddresses;
  std::uint32_t NetInterfacesReadAt = 0;
  bool NetInterfacesRead = false;
  // Our own recent broadcasts that went out on more than one interface, so that the copies
  // coming back to us are taken once.
  struct TOwnBroadcast {
    std::uint64_t Hash = 0;
    std::uint32_t SentAt = 0;
    bool Heard = false;
  };
  std::vector<TOwnBroadcast> NetOwnBroadcasts;
};

const TNetState& NetState();

// Starts the layer (shutting down a previous start): buffers allocated, no socket, ids
// restart so the first acknowledged datagram carries id 5. False when the socket library
// cannot be started.
bool NetStartup();
// Closes the socket, frees the buffers and forgets the pending records.
void NetShutdown();
// Opens a non-blocking, broadcast-capable UDP socket bound to `port` on every address.
// Returns the handle, or 0 on failure (the previous socket is closed either way).
std::int32_t NetOpenPort(std::uint16_t port);
// Starts a new, empty outgoing datagram.
void NetBeginDatagram();
// Appends bytes to the outgoing datagram; refuses (changing nothing) when the layer has no
// socket, the count is not positive, or the datagram would exceed 65505 payload bytes.
bool NetAppend(const void* bytes, std::int32_t count);
// Sends the outgoing datagram to `address` (dotted text) and `port`, or broadcasts it when
// `address` is null: once on every IPv4 interface that is up and can broadcast, to that
// interface's broadcast address, or to 255.255.255.255 when there is none (a broadcast to
// 255.255.255.255 would leave through one interface only). Text that is not a dotted
// address goes to 255.255.255.255. Acknowledged sends (flag set and an address given) get the next id and are
// recorded in NetPending. Returns the bytes sent, -1 on a send error, 0 with no socket.
std::int32_t NetSendTo(const char* address, std::uint16_t port, bool acknowledged);
// Reads at most one message into `buffer` (which holds capacity - 1 bytes). Returns the
// payload length (> 0), 0 for an empty message or nothing to do, or -1 when nothing more
// can be read now. Acknowledgements, repeats and datagrams of unknown kind are consumed
// without being delivered, and reading goes on past them, as are the extra copies of our own
// broadcast that come back on our other interfaces. A datagram longer than `capacity` is
// discarded whole.
std::int32_t NetReceive(std::uint8_t* buffer, std::int32_t capacity, std::string& address,
                        std::int32_t& length, std::uint16_t& port);
// True when something is waiting to be read: a datagram of any size, or a receive error
// the next read will report. A poll that got no message from NetReceive reads on while
// this holds, so that only "nothing waiting" ends it.
bool NetWaiting();
// The address NetSendTo sends to for `address` (dotted text): the standard dotted-quad
// parse, 255.255.255.255 for text it rejects. Host byte order.
std::uint32_t NetDestination(const std::string& address);

// How often at most the interface list is read again (it changes when a cable or a VPN
// comes or goes).
constexpr std::uint32_t kNetInterfacesMaxAgeMs = 1000;

// Where a broadcast goes for the given interfaces: the broadcast address of each one that
// is up, can broadcast and is not the loopback (the configured one, or else the subnet's
// address with all host bits set), each address once, in list order; just 255.255.255.255
// when there is none.
std::vector<std::uint32_t> NetBroadcastTargets(const std::vector<net_io::TIpv4Interface>& interfaces);

}  // namespace quellrun
