// SPDX-License-Identifier: GPL-3.0-or-later
// net_datagram_socket_test.cpp -- the arena's own UDP socket on loopback: datagrams in and
// out, a datagram too long for the buffer dropped without ending the read, and the send
// delay holding datagrams back, repeating and reordering them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "net/datagram_socket.h"
#include "net/socket_io.h"
#include "netns_guard.h"
#include "udp_peer.h"

using namespace quellrun;

namespace {

constexpr std::uint16_t kSocketPort = 32667;
constexpr std::uint16_t kPeerPort = 32668;
constexpr std::uint32_t kLoopback = 0x7F000001;

std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Reads what is waiting until `count` datagrams have come or 5 s have passed; drops are
// counted apart.
struct TReads {
  std::vector<std::string> datagrams;
  int dropped = 0;
};
TReads ReadUntil(TDatagramSocket& s, std::size_t count, std::size_t capacity = 64) {
  TReads r;
  std::vector<std::uint8_t> buf(capacity);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (r.datagrams.size() < count && std::chrono::steady_clock::now() < deadline) {
    std::size_t size = 0;
    std::uint32_t address = 0;
    std::uint16_t port = 0;
    switch (s.Receive(buf.data(), buf.size(), size, address, port)) {
      case TDatagramSocket::TRead::Datagram:
        EXPECT_EQ(address, kLoopback);
        r.datagrams.emplace_back(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(size));
        break;
      case TDatagramSocket::TRead::Dropped:
        ++r.dropped;
        break;
      case TDatagramSocket::TRead::Nothing:
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        break;
    }
  }
  return r;
}

class DatagramSocket : public ::testing::Test {
 protected:
  void SetUp() override {
    QUELLRUN_REQUIRE_NETNS();
    ASSERT_TRUE(socket_.Open(kSocketPort));
  }
  TDatagramSocket socket_;
  TUdpPeer peer_{kPeerPort, kSocketPort};
};

}  // namespace

TEST_F(DatagramSocket, ATooLongDatagramIsDroppedAndReadingGoesOn) {
  peer_.Send(Bytes("first"));
  peer_.Send(std::vector<std::uint8_t>(300, 'x'));
  peer_.Send(Bytes("after"));
  ASSERT_TRUE(FlushLoopback());
  const TReads r = ReadUntil(socket_, 2);
  EXPECT_EQ(r.datagrams, (std::vector<std::string>{"first", "after"}));
  EXPECT_EQ(r.dropped, 1);

  std::vector<std::uint8_t> buf(64);
  std::size_t size = 0;
  std::uint32_t address = 0;
  std::uint16_t port = 0;
  EXPECT_EQ(socket_.Receive(buf.data(), buf.size(), size, address, port), TDatagramSocket::TRead::Nothing);
}

TEST_F(DatagramSocket, SendsToThePeer) {
  const std::vector<std::uint8_t> hello = Bytes("hello");
  ASSERT_TRUE(socket_.SendTo(kLoopback, kPeerPort, hello.data(), hello.size()));
  EXPECT_EQ(peer_.Receive(), hello);
}

TEST_F(DatagramSocket, TheSendDelayHoldsBackRepeatsAndReorders) {
  // Held back for two seconds: nothing is out until then, and then it is.
  socket_.SetSendDelay({2000, 0, 0}, 1);
  const std::vector<std::uint8_t> late = Bytes("late");
  ASSERT_TRUE(socket_.SendTo(kLoopback, kPeerPort, late.data(), late.size()));
  socket_.Flush();
  EXPECT_EQ(socket_.Held(), 1u);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (socket_.Held() > 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    socket_.Flush();
  }
  EXPECT_EQ(peer_.Receive(), late);

  // Every datagram twice, with a spread of +-40 ms: all arrive, twice, and not all in order.
  socket_.SetSendDelay({40, 40, 100}, 7);
  TDatagramSocket receiver;
  ASSERT_TRUE(receiver.Open(kPeerPort + 1));
  std::vector<std::string> sent;
  for (int i = 0; i < 40; ++i) {
    sent.push_back(std::to_string(100 + i));
    const std::vector<std::uint8_t> b = Bytes(sent.back());
    ASSERT_TRUE(socket_.SendTo(kLoopback, kPeerPort + 1, b.data(), b.size()));
  }
  while (socket_.Held() > 0 && std::chrono::steady_clock::now() < deadline + std::chrono::seconds(5)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    socket_.Flush();
  }
  TReads r = ReadUntil(receiver, 80);
  ASSERT_EQ(r.datagrams.size(), 80u);
  EXPECT_FALSE(std::is_sorted(r.datagrams.begin(), r.datagrams.end()));
  std::sort(r.datagrams.begin(), r.datagrams.end());
  for (std::size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(r.datagrams[2 * i], sent[i]);
    EXPECT_EQ(r.datagrams[2 * i + 1], sent[i]);
  }
}

TEST(DatagramSocketTo, ASocketForOnePeerHearsThatPeerAloneAndSharesItsPort) {
  QUELLRUN_REQUIRE_NETNS();
  // Two sockets on one port, each for a peer of its own (two source ports of loopback).
  constexpr std::uint16_t kPort = 32670, kPeerA = 32671, kPeerB = 32672, kStranger = 32673;
  TDatagramSocket forA, forB;
  ASSERT_TRUE(forA.OpenTo(kPort, kLoopback, kPeerA));
  ASSERT_TRUE(forB.OpenTo(kPort, kLoopback, kPeerB));
  TUdpPeer a{kPeerA, kPort}, b{kPeerB, kPort}, stranger{kStranger, kPort};
  // A stranger's junk comes first, a whole queue of it: it reaches neither.
  for (int i = 0; i < 200; ++i) stranger.Send(Bytes("junk"));
  a.Send(Bytes("from a"));
  b.Send(Bytes("from b"));
  EXPECT_EQ(ReadUntil(forA, 1).datagrams, std::vector<std::string>{"from a"});
  EXPECT_EQ(ReadUntil(forB, 1).datagrams, std::vector<std::string>{"from b"});
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  for (TDatagramSocket* s : {&forA, &forB}) {
    std::uint8_t buf[64];
    std::size_t size = 0;
    std::uint32_t address = 0;
    std::uint16_t port = 0;
    EXPECT_EQ(s->Receive(buf, sizeof buf, size, address, port), TDatagramSocket::TRead::Nothing);
  }
  // A port held by a socket that does not share it cannot be taken.
  TDatagramSocket holder, taker;
  ASSERT_TRUE(holder.Open(kPort + 10));
  EXPECT_FALSE(taker.OpenTo(kPort + 10, kLoopback, kPeerA));
}
