// SPDX-License-Identifier: GPL-3.0-or-later
// socket_posix.cpp -- the POSIX socket calls behind socket_io.h. No other file makes them.
#include "net/socket_io.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace quellrun::net_io {

// POSIX sockets need no library start or stop, so these succeed and do nothing.
bool Startup() { return true; }
void Cleanup() {}

int CreateUdpSocket() {
  int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
  // Handle 0 reads as "no socket" to the layer above; a process started with standard
  // input closed can be given descriptor 0, so move it out of the way.
  if (s == 0) {
    // Gives the lowest free descriptor of at least 1, still close-on-exec; on failure -1 reaches
    // the caller, which treats it as failure.
    int moved = ::fcntl(s, F_DUPFD_CLOEXEC, 1);
    ::close(s);
    s = moved;
  }
  return s;
}

bool SetNonBlocking(int sock) {
  int on = 1;
  return ::ioctl(sock, FIONBIO, &on) == 0;
}

void EnableBroadcast(int sock) {
  std::int32_t on = 1;
  (void)::setsockopt(sock, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
}

bool Bind(int sock, std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  // INADDR_ANY: the socket hears datagrams sent to any of the host's addresses on this port.
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  a.sin_port = htons(port);
  return ::bind(sock, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
}

void AllowSharedPort(int sock) {
  // SO_REUSEADDR only affects binds made after it is set, so it must precede Bind.
  int on = 1;
  (void)::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
}

bool Connect(int sock, std::uint32_t address, std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(address);
  a.sin_port = htons(port);
  return ::connect(sock, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
}

void Close(int sock) { ::close(sock); }

void RequestReceiveBuffer(int sock, int bytes) {
  (void)::setsockopt(sock, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}

int SendTo(int sock, const std::uint8_t* data, int len, std::uint32_t address, std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(address);
  a.sin_port = htons(port);
  ssize_t n;
  do {
    // Interrupted sends are retried; MSG_NOSIGNAL keeps a failed send from raising SIGPIPE; any
    // other error, a full send queue included, gives -1.
    n = ::sendto(sock, data, static_cast<size_t>(len), MSG_NOSIGNAL,
                 reinterpret_cast<const sockaddr*>(&a), sizeof a);
  } while (n < 0 && errno == EINTR);
  return n < 0 ? -1 : static_cast<int>(n);
}

int ReceiveFrom(int sock, std::uint8_t* buf, int capacity, std::uint32_t* address, std::uint16_t* port) {
  sockaddr_in a{};
  socklen_t alen = sizeof a;
  ssize_t n;
  // MSG_TRUNC makes the kernel report the datagram's real length, so one that does not
  // fit is recognised and dropped instead of being delivered cut short.
  do {
    // MSG_DONTWAIT keeps the read from blocking even on a blocking socket.
    n = ::recvfrom(sock, buf, static_cast<size_t>(capacity), MSG_TRUNC | MSG_DONTWAIT,
                   reinterpret_cast<sockaddr*>(&a), &alen);
  } while (n < 0 && errno == EINTR);
  // Example: capacity 100 and a 150-byte datagram give n == 150, so -1 is returned, the datagram
  // is gone and the outputs stay untouched.
  if (n < 0 || n > capacity) return -1;
  *address = ntohl(a.sin_addr.s_addr);
  *port = ntohs(a.sin_port);
  return static_cast<int>(n);
}

bool Readable(int sock) {
  pollfd p{sock, POLLIN, 0};
  int n;
  do {
    // Timeout 0: poll only looks, never waits; POLLERR is reported without being asked for.
    n = ::poll(&p, 1, 0);
  } while (n < 0 && errno == EINTR);
  return n > 0 && (p.revents & (POLLIN | POLLERR)) != 0;
}

std::vector<TIpv4Interface> ListIpv4Interfaces() {
  std::vector<TIpv4Interface> out;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return out;
  for (const ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
    // An interface with several IPv4 addresses yields one entry per address.
    if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET) continue;
    TIpv4Interface entry;
    entry.Address = ntohl(reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr);
    if (i->ifa_netmask != nullptr && i->ifa_netmask->sa_family == AF_INET)
      entry.Netmask = ntohl(reinterpret_cast<const sockaddr_in*>(i->ifa_netmask)->sin_addr.s_addr);
    entry.Up = (i->ifa_flags & IFF_UP) != 0 && (i->ifa_flags & IFF_RUNNING) != 0;
    entry.CanBroadcast = (i->ifa_flags & IFF_BROADCAST) != 0;
    entry.Loopback = (i->ifa_flags & IFF_LOOPBACK) != 0;
    // Broadcast stays 0 unless the broadcast flag is set and an IPv4 broadcast address is given.
    if (entry.CanBroadcast && i->ifa_broadaddr != nullptr && i->ifa_broadaddr->sa_family == AF_INET)
      entry.Broadcast = ntohl(reinterpret_cast<const sockaddr_in*>(i->ifa_broadaddr)->sin_addr.s_addr);
    out.push_back(entry);
  }
  ::freeifaddrs(list);
  return out;
}

std::uint32_t ParseAddress(const std::string& text) {
  in_addr a{};
  if (::inet_aton(text.c_str(), &a) == 0) return 0xFFFFFFFFu;
  return ntohl(a.s_addr);
}

std::string FormatAddress(std::uint32_t address) {
  in_addr a{};
  a.s_addr = htonl(address);
  char out[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &a, out, sizeof out);
  return out;
}

std::uint32_t TickCount() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  // Truncating to 32 bits wraps the count after 2^32 ms, about 49.7 days; callers compare times by
  // unsigned subtraction.
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                                    static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u);
}

}  // namespace quellrun::net_io
