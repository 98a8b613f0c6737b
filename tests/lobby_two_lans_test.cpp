// SPDX-License-Identifier: GPL-3.0-or-later
// lobby_two_lans_test.cpp -- a host on two separate LANs (two network cards) with one client
// on each: both clients discover the host and join it, and a chat line shows exactly once
// in each of the three chat windows.
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <string>

#include "namespace_hosts.h"


namespace {

// The host qlhost has 10.78.1.1 on LAN A and 10.78.2.1 on LAN B; qlann is 10.78.1.2 on A
// and qlbob 10.78.2.2 on B. No host has a route for 255.255.255.255: broadcasts go out on
// the cards themselves.
bool MakeNetwork(TNamespaceNetwork& net) {
  return net.AddBridge("qlbrA") && net.AddBridge("qlbrB") && net.AddHost("qlhost") && net.AddHost("qlann") &&
         net.AddHost("qlbob") && net.Link("qlhost", "qlbrA", "qlvhA", "qlphA", "10.78.1.1/24") &&
         net.Link("qlhost", "qlbrB", "qlvhB", "qlphB", "10.78.2.1/24") &&
         net.Link("qlann", "qlbrA", "qlvann", "qlpann", "10.78.1.2/24") &&
         net.Link("qlbob", "qlbrB", "qlvbob", "qlpbob", "10.78.2.2/24");
}

int Occurrences(const QString& lines, const QString& line) { return lines.split('\t').count(line); }

}  // namespace

TEST(LobbyTwoLans, AHostOnTwoNetworkCardsIsFoundOnBothAndChatsOnce) {
  QUELLRUN_REQUIRE_NAMESPACE_HOSTS();
  TNamespaceNetwork net;
  ASSERT_TRUE(MakeNetwork(net)) << "could not make the namespace hosts";

  // A shared working directory with one map of three spawn points.
  QTemporaryDir dir;
  ASSERT_TRUE(WriteTrioMap(dir.path()));

  TLobby host("qlhost", dir.path()), ann("qlann", dir.path()), bob("qlbob", dir.path());
  ASSERT_TRUE(host.Started() && ann.Started() && bob.Started());

  ASSERT_TRUE(CreateGame(host, "trio.map", "Двор", "Красный", true));
  // Each client finds the host at the host's address on its own LAN, listed once.
  EXPECT_TRUE(JoinGame(ann, "Двор", "10.78.1.1", "Ann", "Зелёный"));
  EXPECT_TRUE(JoinGame(bob, "Двор", "10.78.2.1", "Bob", "Синий"));
  EXPECT_EQ(ann.Rows("Servers").size(), 1);
  EXPECT_EQ(bob.Rows("Servers").size(), 1);
  const QString users = "Двор|-|0|1\tAnn|10.78.1.2|1|1\tBob|10.78.2.2|2|1";
  EXPECT_EQ(host.WaitFor({"rows", "Users"}, [&](const QString& r) { return r == users; }), users);

  // The host's chat line goes out on both cards: each client gets it once, and the host
  // hears its own line once although it comes back on both.
  host.Do({"chat", "all here"});
  const QString line = "[Двор] all here";
  for (TLobby* lobby : {&host, &ann, &bob})
    lobby->WaitFor({"chatlines"}, [&](const QString& r) { return r.contains(line); });
  // Give any second copy time to arrive before counting.
  QThread::msleep(500);
  for (TLobby* lobby : {&host, &ann, &bob}) EXPECT_EQ(Occurrences(lobby->Do({"chatlines"}), line), 1);
}

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
