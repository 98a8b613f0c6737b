// SPDX-License-Identifier: GPL-3.0-or-later
// net_l_net_test.cpp -- the datagram layer against a raw peer socket on loopback.
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/l_net.h"
#include "netns_guard.h"
#include "udp_peer.h"

using namespace quellrun;

namespace {

constexpr std::uint16_t kLayerPort = 31666;
constexpr std::uint16_t kPeerPort = 31667;

struct Received {
  std::int32_t result;
  std::string payload;
  std::string address;
};

// Calls NetReceive once and returns its result, the bytes it wrote and the address it gave.
// Payload text is kept only for a positive result, which is the payload length; the tests see -1
// when a call delivers nothing and 0 for an empty message. `length` starts at -2 so a test can
// tell whether the call set it.
Received Receive(std::int32_t capacity = 255) {
  EXPECT_TRUE(FlushLoopback());  // what the peer just sent has arrived
  std::vector<std::uint8_t> buf(static_cast<std::size_t>(capacity));
  std::string address;
  std::int32_t length = -2;
  std::uint16_t port = 0;
  std::int32_t r = NetReceive(buf.data(), capacity, address, length, port);
  return {r, r > 0 ? std::string(buf.begin(), buf.begin() + r) : std::string(), address};
}

// Sends from the layer to kPeerPort. Empty text skips NetAppend, which rejects a length of 0. A
// failed append returns from here before anything is sent.
void SendPlain(const std::string& text, const char* to, bool acknowledged) {
  NetBeginDatagram();
  if (!text.empty()) {
    ASSERT_TRUE(NetAppend(text.data(), static_cast<std::int32_t>(text.size())));
  }
  NetSendTo(to, kPeerPort, acknowledged);
}

// Builds a raw kind-2 datagram: the kind byte, then the id low byte first, then the text. For
// example, id 77 gives {2, 77, 0, ...} and id 1000 gives {2, 0xE8, 0x03, ...}.
std::vector<std::uint8_t> Acknowledged(std::uint16_t id, const std::string& text) {
  std::vector<std::uint8_t> d = {2, static_cast<std::uint8_t>(id & 0xFF), static_cast<std::uint8_t>(id >> 8)};
  for (char c : text) d.push_back(static_cast<std::uint8_t>(c));
  return d;
}

// Each test starts the layer with its port bound and shuts it down afterwards, so ids and pending
// records begin fresh.
class NetLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    QUELLRUN_REQUIRE_NETNS();
    ASSERT_TRUE(NetStartup());
    ASSERT_GT(NetOpenPort(kLayerPort), 0);
  }
  void TearDown() override { NetShutdown(); }
  TUdpPeer peer_{kPeerPort, kLayerPort};
};

// With the layer started but no port opened, the socket stays -1. Append, send and receive all do
// nothing, and NetReceive leaves its out parameters as they were.
TEST(NetLayerLifecycle, NothingHappensBeforeBindAndAfterShutdown) {
  ASSERT_TRUE(NetStartup());
  EXPECT_EQ(NetState().NetSocket, -1);
  EXPECT_FALSE(NetAppend("x", 1));
  EXPECT_EQ(NetSendTo(nullptr, kPeerPort, false), 0);
  std::uint8_t buf[8];
  std::string a = "untouched";
  std::int32_t len = 99;
  std::uint16_t port = 7;
  EXPECT_EQ(NetReceive(buf, 8, a, len, port), 0);
  EXPECT_EQ(len, 99);
  NetShutdown();
  EXPECT_FALSE(NetState().NetReady);
  EXPECT_EQ(NetState().NetSendBuffer, nullptr);
}

// The first acknowledged send takes id 5.
TEST_F(NetLayer, AcknowledgedIdsStartAtFiveAndWrapBackToFive) {
  SendPlain("a", "127.0.0.1", true);
  auto first = peer_.Receive();
  ASSERT_EQ(first, (std::vector<std::uint8_t>{2, 5, 0, 'a'}));
  SendPlain("b", "127.0.0.1", true);
  ASSERT_EQ(peer_.Receive(), (std::vector<std::uint8_t>{2, 6, 0, 'b'}));
  // The record's Length is 2 for the one byte 'b' because the kind byte counts too. State 1 marks
  // a datagram still waiting for its acknowledgement.
  const TAPLpacket& rec = *NetState().NetPending.back();
  EXPECT_EQ(rec.State, 1);
  EXPECT_EQ(rec.Id, 6);
  EXPECT_EQ(rec.Length, 2);
  EXPECT_EQ(rec.Port, kPeerPort);
  EXPECT_EQ(rec.Address, "127.0.0.1");

  // Walk the id up to 65535 (the peer's queue may drop most of these; only ids matter).
  for (int id = 7; id <= 65535; ++id) NetSendTo("127.0.0.1", kPeerPort, true);
  // The loop used ids 7 to 65535. The next acknowledged send wraps to 5, so ids 0 to 4 are never
  // handed out.
  EXPECT_EQ(NetState().NetNextId, 65535);
  SendPlain("d", "127.0.0.1", true);
  EXPECT_EQ(NetState().NetPending.back()->Id, 5);
  for (const auto& p : NetState().NetPending) EXPECT_GE(p->Id, 5);
}

// Two copies of id 77 deliver "hello" once (result 5, its length), yet each copy is answered with
// an acknowledgement {1, 77, 0}.
TEST_F(NetLayer, RepeatIsAcknowledgedTwiceDeliveredOnceStillAfter127OthersAgainAfter128) {
  peer_.Send(Acknowledged(77, "hello"));
  peer_.Send(Acknowledged(77, "hello"));
  Received r = Receive();
  EXPECT_EQ(r.result, 5);
  EXPECT_EQ(r.payload, "hello");
  EXPECT_EQ(r.address, "127.0.0.1");
  EXPECT_EQ(Receive().result, -1);  // the repeat was consumed, nothing more
  EXPECT_EQ(peer_.Receive(), (std::vector<std::uint8_t>{1, 77, 0}));
  EXPECT_EQ(peer_.Receive(), (std::vector<std::uint8_t>{1, 77, 0}));

  // An ASSERT failing inside this lambda returns only from the lambda, not from the test.
  const auto others = [&](std::uint16_t first, int count) {
    for (int i = 0; i < count; ++i) {
      peer_.Send(Acknowledged(static_cast<std::uint16_t>(first + i), "x"));
      ASSERT_EQ(Receive().result, 1);
    }
  };
  // After 127 other ids, 77 is still remembered as a repeat. One more id (128 in all) pushes it
  // out, and it is delivered again.
  others(1000, 127);
  peer_.Send(Acknowledged(77, "hello"));
  EXPECT_EQ(Receive().result, -1) << "still a repeat after 127 others";
  others(2000, 1);
  peer_.Send(Acknowledged(77, "hello"));
  EXPECT_EQ(Receive().payload, "hello") << "delivered again after 128 others";
}

TEST_F(NetLayer, RepeatsAreTheSameIdFromTheSameSenderOnly) {
  // Every lobby starts its ids at 5: a second sender's first datagram is no repeat.
  TUdpPeer second(kPeerPort + 1, kLayerPort);
  peer_.Send(Acknowledged(5, "one"));
  second.Send(Acknowledged(5, "two"));
  EXPECT_EQ(Receive().payload, "one");
  EXPECT_EQ(Receive().payload, "two");
}

// An acknowledgement from a different port leaves the record at State 1. Only the port it was sent
// to moves it to 255. An acknowledgement alone makes NetReceive return -1.
TEST_F(NetLayer, AnAcknowledgementCountsOnlyFromTheAddressAndPortSentTo) {
  SendPlain("ping", "127.0.0.1", true);
  ASSERT_EQ(peer_.Receive(), (std::vector<std::uint8_t>{2, 5, 0, 'p', 'i', 'n', 'g'}));
  TUdpPeer stranger(kPeerPort + 1, kLayerPort);
  stranger.Send({1, 5, 0});
  EXPECT_EQ(Receive().result, -1);
  EXPECT_EQ(NetState().NetPending.back()->State, 1);
  peer_.Send({1, 5, 0});
  EXPECT_EQ(Receive().result, -1);
  EXPECT_EQ(NetState().NetPending.back()->State, 255);
}

// A single NetReceive call consumes the acknowledgement and goes on to deliver the plain datagram
// (result 2 for "ok").
TEST_F(NetLayer, AcknowledgementThenPlainDatagramHandledInOneCall) {
  SendPlain("ping", "127.0.0.1", true);
  ASSERT_EQ(peer_.Receive(), (std::vector<std::uint8_t>{2, 5, 0, 'p', 'i', 'n', 'g'}));
  peer_.Send({1, 5, 0});
  peer_.Send({0, 'o', 'k'});
  Received r = Receive();
  EXPECT_EQ(r.result, 2);
  EXPECT_EQ(r.payload, "ok");
  EXPECT_EQ(NetState().NetPending.back()->State, 255);
}

// A lone kind byte returns 0 and sets length to 0, but the address is not written.
TEST_F(NetLayer, SingleKindByteIsAnEmptyMessage) {
  peer_.Send({0});
  ASSERT_TRUE(FlushLoopback());
  std::uint8_t buf[255];
  std::string address = "untouched";
  std::int32_t length = -2;
  std::uint16_t port = 0;
  EXPECT_EQ(NetReceive(buf, 255, address, length, port), 0);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(address, "untouched");
}

// The unknown kind 7 and the kind-2 datagram with a cut-off id are skipped inside the first call,
// which then returns 0 for the bare {1}. The next call delivers "ok". No acknowledgement is sent
// for any of them.
TEST_F(NetLayer, UnknownKindsAndTruncatedHeadersAreSkipped) {
  peer_.Send({7, 'b', 'a', 'd'});
  peer_.Send({2, 9});  // acknowledged kind without a whole id
  peer_.Send({1});     // an acknowledgement without an id reads as empty: length 0
  peer_.Send({0, 'o', 'k'});
  Received r = Receive();
  EXPECT_EQ(r.result, 0);
  r = Receive();
  EXPECT_EQ(r.payload, "ok");
  EXPECT_TRUE(peer_.Idle());  // nothing was acknowledged
}

// After NetBeginDatagram the length is 1, the kind byte. 65505 payload bytes fill it to 65506,
// after which even one more byte is refused. Lengths of 0 and -1 are always refused.
TEST_F(NetLayer, AppendAcceptsAtMost65505PayloadBytes) {
  std::vector<std::uint8_t> big(65506, 'z');
  NetBeginDatagram();
  EXPECT_FALSE(NetAppend(big.data(), 65506));
  EXPECT_EQ(NetState().NetSendLength, 1);
  EXPECT_TRUE(NetAppend(big.data(), 65505));
  EXPECT_EQ(NetState().NetSendLength, 65506);
  EXPECT_FALSE(NetAppend(big.data(), 1));
  EXPECT_FALSE(NetAppend(big.data(), 0));
  EXPECT_FALSE(NetAppend(big.data(), -1));
}

// Every case reaches the peer at the broadcast address. A pending record is made only when an
// address text was given and acknowledgement was asked for. That record keeps the given text, as
// with "abc", even though the datagram went to broadcast.
TEST_F(NetLayer, UnparsableAndMissingAddressesGoToTheBroadcastAddress) {
  const struct {
    const char* address;  // nullptr: no address given
    bool acknowledged;
    std::vector<std::uint8_t> sent;
  } cases[] = {
      {"abc", false, {0, 'a', 'b', 'c'}},
      {"", false, {0, 'a', 'b', 'c'}},
      {"10.0.0.256", false, {0, 'a', 'b', 'c'}},
      {"1.2.3.4.5", false, {0, 'a', 'b', 'c'}},
      {"10.0.0.1x", false, {0, 'a', 'b', 'c'}},
      // An address text was given: acknowledged, and recorded under that text.
      {"abc", true, {2, 5, 0, 'a', 'b', 'c'}},
      // No address: a plain broadcast, even when acknowledged, and no record.
      {nullptr, false, {0, 'a', 'b', 'c'}},
      {nullptr, true, {0, 'a', 'b', 'c'}},
  };
  std::size_t records = 0;
  for (const auto& c : cases) {
    const std::string name = c.address ? std::string("\"") + c.address + "\"" : "none";
    SendPlain("abc", c.address, c.acknowledged);
    std::string to;
    EXPECT_EQ(peer_.Receive(&to), c.sent) << name;
    EXPECT_EQ(to, "255.255.255.255") << name;
    if (c.address && c.acknowledged) {
      ASSERT_EQ(NetState().NetPending.size(), ++records) << name;
      EXPECT_EQ(NetState().NetPending.back()->Address, c.address);
    }
    EXPECT_EQ(NetState().NetPending.size(), records) << name;
  }
}

// 300 bytes do not fit the 255-byte buffer. The datagram is dropped whole rather than cut short
// (result -1), and the datagram after it still arrives.
TEST_F(NetLayer, OversizedDatagramIsDiscardedWhole) {
  std::vector<std::uint8_t> big(300, 'q');
  big[0] = 0;
  peer_.Send(big);
  peer_.Send({0, 'n', 'e', 'x', 't'});
  EXPECT_EQ(Receive(255).result, -1);
  Received r = Receive(255);
  EXPECT_EQ(r.payload, "next");
}

}  // namespace
