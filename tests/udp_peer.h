// SPDX-License-Identifier: GPL-3.0-or-later
// udp_peer.h -- a plain UDP socket standing in for another lobby on loopback.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Waits until the datagrams this thread has sent on loopback so far are delivered: loopback
// hands datagrams on in order, so once a marker sent after them reaches a socket of its
// own, they have reached theirs. Gives up after 5 s (false).
inline bool FlushLoopback() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0 &&
            ::sendto(fd, "m", 1, 0, reinterpret_cast<sockaddr*>(&a), sizeof a) == 1;
  pollfd p{fd, POLLIN, 0};
  ok = ok && ::poll(&p, 1, 5000) == 1;
  ::close(fd);
  return ok;
}

// Sends to 127.0.0.1:target_port and receives on its own port.
class TUdpPeer {
 public:
  TUdpPeer(std::uint16_t port, std::uint16_t target_port) : target_port_(target_port) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    int on = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    ::setsockopt(fd_, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
    int big = 8 << 20;
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  }
  ~TUdpPeer() { ::close(fd_); }

  void Send(std::vector<std::uint8_t> bytes) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(target_port_);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a),
              static_cast<ssize_t>(bytes.size()));
  }

  // The next datagram (waiting up to a second); `to` receives its destination address.
  std::vector<std::uint8_t> Receive(std::string* to = nullptr) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 1000) != 1) return {};
    std::vector<std::uint8_t> buf(70000);
    char control[256];
    iovec iov{buf.data(), buf.size()};
    msghdr m{};
    m.msg_iov = &iov;
    m.msg_iovlen = 1;
    m.msg_control = control;
    m.msg_controllen = sizeof control;
    ssize_t n = ::recvmsg(fd_, &m, 0);
    if (n < 0) return {};
    for (cmsghdr* c = CMSG_FIRSTHDR(&m); c && to; c = CMSG_NXTHDR(&m, c)) {
      if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
        in_pktinfo info;
        std::memcpy(&info, CMSG_DATA(c), sizeof info);
        char text[INET_ADDRSTRLEN];
        ::inet_ntop(AF_INET, &info.ipi_addr, text, sizeof text);
        *to = text;
      }
    }
    buf.resize(static_cast<std::size_t>(n));
    return buf;
  }

  bool Idle() {
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, 100) == 0;
  }

 private:
  int fd_ = -1;
  std::uint16_t target_port_;
};

