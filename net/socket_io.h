// SPDX-License-Identifier: GPL-3.0-or-later
// socket_io.h -- the few socket operations the datagram layer needs; socket_posix.cpp is
// the only file in the project that makes socket calls.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace quellrun::net_io {

// The largest UDP payload over IPv4: 65,535 less the IPv4 and UDP headers.
inline constexpr int kMaxUdpPayload = 65507;


// Starts / stops the platform's socket library. Trivial on POSIX systems.
bool Startup();
void Cleanup();

// An IPv4 UDP socket handle; 0 or less means none.
int CreateUdpSocket();
bool SetNonBlocking(int sock);
void EnableBroadcast(int sock);  // result ignored by design
bool Bind(int sock, std::uint16_t port);
// Lets other sockets that allow it bind the same port (each connected to a peer of its own).
void AllowSharedPort(int sock);
// Fixes the socket's peer: it sends there by default and receives from there alone.
bool Connect(int sock, std::uint32_t address, std::uint16_t port);
void Close(int sock);
// Asks the kernel for a receive queue of `bytes`; it caps the request at its own maximum.
void RequestReceiveBuffer(int sock, int bytes);

// Sends `len` bytes to the IPv4 address (host byte order) and port. Returns the count
// sent or a negative value on error.
int SendTo(int sock, const std::uint8_t* data, int len, std::uint32_t address, std::uint16_t port);

// Reads one waiting datagram into `buf`. Returns its length, or -1 when nothing was read:
// nothing waiting, an error, or a datagram longer than `capacity` (discarded whole).
int ReceiveFrom(int sock, std::uint8_t* buf, int capacity, std::uint32_t* address, std::uint16_t* port);

// True when a datagram, or an error the socket reports on its next read, is waiting.
bool Readable(int sock);

// One IPv4 address of a network interface, as the system lists it (host byte order).
struct TIpv4Interface {
  std::uint32_t Address = 0;
  std::uint32_t Netmask = 0;
  std::uint32_t Broadcast = 0;  // as configured; 0 when none is listed
  bool Up = false;
  bool CanBroadcast = false;
  bool Loopback = false;
};
// The system's IPv4 interface addresses; empty when they cannot be read.
std::vector<TIpv4Interface> ListIpv4Interfaces();

// The standard dotted-quad parser: "a.b.c.d" to host byte order; text it rejects yields
// 255.255.255.255, its error value.
std::uint32_t ParseAddress(const std::string& text);
std::string FormatAddress(std::uint32_t address);

// Milliseconds of a monotonic system clock, wrapping at 2^32.
std::uint32_t TickCount();

}  // namespace quellrun::net_io
