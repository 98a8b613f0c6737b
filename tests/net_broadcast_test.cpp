// SPDX-License-Identifier: GPL-3.0-or-later
// net_broadcast_test.cpp -- a broadcast goes out once on every interface that can carry one,
// and a host with several such interfaces hears its own broadcast once.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "net/l_net.h"
#include "netns_guard.h"

using namespace quellrun;

namespace {

using net_io::TIpv4Interface;

constexpr std::uint32_t Ip(int a, int b, int c, int d) {
  return static_cast<std::uint32_t>(a) << 24 | static_cast<std::uint32_t>(b) << 16 |
         static_cast<std::uint32_t>(c) << 8 | static_cast<std::uint32_t>(d);
}
constexpr std::uint32_t kMask24 = Ip(255, 255, 255, 0);

TIpv4Interface Lan(std::uint32_t address, std::uint32_t broadcast, std::uint32_t mask = kMask24) {
  return {address, mask, broadcast, true, true, false};
}

}  // namespace

TEST(NetBroadcast, OneTargetPerInterfaceThatCanBroadcast) {
  const TIpv4Interface loopback{Ip(127, 0, 0, 1), Ip(255, 0, 0, 0), 0, true, false, true};
  TIpv4Interface down = Lan(Ip(192, 168, 5, 2), Ip(192, 168, 5, 255));
  down.Up = false;
  const TIpv4Interface vpn{Ip(10, 8, 0, 6), Ip(255, 255, 255, 255), 0, true, false, false};  // point to point
  struct TCase {
    const char* what;
    std::vector<TIpv4Interface> interfaces;
    std::vector<std::uint32_t> targets;
  };
  const std::uint32_t all = Ip(255, 255, 255, 255);
  const TCase cases[] = {
      {"nothing but the loopback", {loopback}, {all}},
      {"nothing listed", {}, {all}},
      {"one LAN", {loopback, Lan(Ip(192, 168, 1, 20), Ip(192, 168, 1, 255))}, {Ip(192, 168, 1, 255)}},
      {"a LAN and a VPN", {Lan(Ip(192, 168, 1, 20), Ip(192, 168, 1, 255)), vpn}, {Ip(192, 168, 1, 255)}},
      {"two LANs",
       {Lan(Ip(192, 168, 1, 20), Ip(192, 168, 1, 255)), Lan(Ip(10, 0, 7, 3), Ip(10, 0, 7, 255))},
       {Ip(192, 168, 1, 255), Ip(10, 0, 7, 255)}},
      {"an interface that is down", {down}, {all}},
      {"two addresses on one LAN",
       {Lan(Ip(192, 168, 1, 20), Ip(192, 168, 1, 255)), Lan(Ip(192, 168, 1, 21), Ip(192, 168, 1, 255))},
       {Ip(192, 168, 1, 255)}},
      {"no broadcast address configured", {Lan(Ip(10, 77, 0, 1), Ip(10, 77, 0, 1))}, {Ip(10, 77, 0, 255)}},
      {"a /32 address", {Lan(Ip(10, 9, 9, 9), Ip(10, 9, 9, 9), 0xFFFFFFFFu)}, {all}},
  };
  for (const TCase& c : cases) EXPECT_EQ(NetBroadcastTargets(c.interfaces), c.targets) << c.what;
}

namespace {

int Sh(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

// Packets `link` has sent, from this process's own network namespace's table.
long TxPackets(const std::string& link) {
  std::ifstream in("/proc/self/net/dev");
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    name.erase(0, name.find_first_not_of(' '));
    if (name != link) continue;
    std::istringstream fields(line.substr(colon + 1));
    long value = 0;
    for (int k = 0; k < 10; ++k) fields >> value;  // rx: 8 fields, then tx bytes, tx packets
    return value;
  }
  return -1;
}

// In a network namespace of its own with two LAN interfaces, broadcasts `text` once and
// reads what comes back. Exit status: 0 when each interface sent one datagram and the
// broadcast came back to us exactly once; otherwise a number saying what went wrong.
int BroadcastOnTwoInterfaces(pid_t parent) {
  if (::unshare(CLONE_NEWNET) != 0) return 10;
  const std::string to = " netns " + std::to_string(parent);
  if (Sh("sysctl -w net.ipv6.conf.all.disable_ipv6=1") != 0 || Sh("sysctl -w net.ipv6.conf.default.disable_ipv6=1") != 0 ||
      Sh("ip link set lo up") != 0 || Sh("ip link add qbca0 type veth peer name qbcb0" + to) != 0 ||
      Sh("ip link add qbca1 type veth peer name qbcb1" + to) != 0 || Sh("ip addr add 10.81.1.1/24 dev qbca0") != 0 ||
      Sh("ip addr add 10.81.2.1/24 dev qbca1") != 0 || Sh("ip link set qbca0 up") != 0 || Sh("ip link set qbca1 up") != 0)
    return 11;
  // The far ends wait, up, in the test's own namespace, so both links have a carrier.
  const std::string there = "nsenter --net=/proc/" + std::to_string(parent) + "/ns/net ";
  if (Sh(there + "ip link set qbcb0 up") != 0 || Sh(there + "ip link set qbcb1 up") != 0) return 11;
  for (int i = 0; i < 100 && !(Sh("ip link show qbca0 | grep -q LOWER_UP") == 0 && Sh("ip link show qbca1 | grep -q LOWER_UP") == 0); ++i)
    ::usleep(20000);
  if (!NetStartup() || NetOpenPort(31766) <= 0) return 12;
  const long before0 = TxPackets("qbca0"), before1 = TxPackets("qbca1");
  const std::string text = "\x0c[Ann] hello";
  NetBeginDatagram();
  NetAppend(text.data(), static_cast<std::int32_t>(text.size()));
  if (NetSendTo(nullptr, 31766, false) <= 0) return 13;
  ::usleep(200000);
  if (TxPackets("qbca0") - before0 != 1 || TxPackets("qbca1") - before1 != 1) return 14;
  int copies = 0;
  std::uint8_t buf[255];
  std::string from;
  std::int32_t length = 0;
  std::uint16_t port = 0;
  while (NetWaiting())
    if (NetReceive(buf, sizeof buf, from, length, port) > 0 && std::string(buf, buf + length) == text) ++copies;
  NetShutdown();
  return copies == 1 ? 0 : 20 + copies;
}

}  // namespace

TEST(NetBroadcast, AHostOnTwoLansSendsOnBothAndHearsItselfOnce) {
  QUELLRUN_REQUIRE_NETNS();
  if (::geteuid() != 0) GTEST_SKIP() << "needs root inside the test namespace to add interfaces";
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(BroadcastOnTwoInterfaces(parent));
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // 14: not one datagram per interface; 20 + n: our broadcast came back n times.
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
