// SPDX-License-Identifier: GPL-3.0-or-later
// lobby_multihost_test.cpp -- three lobbies on three namespace hosts joined by a private
// bridge, each a separate program driven through its real widgets: discovery, joining with
// colours, refusals, leaving, the host stopping, and chat.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <string>

#include "namespace_hosts.h"


namespace {

constexpr int kHosts = 3;

QString Address(int host) { return QStringLiteral("10.77.0.%1").arg(host); }
std::string Netns(int host) { return "qrhost" + std::to_string(host); }

// The private network: a bridge in the suite's own namespace and one namespace host per
// lobby, each with one address and a broadcast route out of its link.
bool MakeNetwork(TNamespaceNetwork& net) {
  bool ok = net.AddBridge("qrbr0");
  for (int h = 1; h <= kHosts && ok; ++h)
    ok = net.AddHost(Netns(h)) && net.Link(Netns(h), "qrbr0", "qrv" + std::to_string(h), "qrp" + std::to_string(h),
                                           Address(h).toStdString() + "/24", true);
  return ok;
}

TEST(LobbyMultiHost, ThreeLobbiesOnAPrivateNetwork) {
  QUELLRUN_REQUIRE_NAMESPACE_HOSTS();
  TNamespaceNetwork net;
  ASSERT_TRUE(MakeNetwork(net)) << "could not make the namespace hosts";

  // A shared working directory with one map of three spawn points.
  QTemporaryDir dir;
  ASSERT_TRUE(WriteTrioMap(dir.path()));

  TLobby host(Netns(1), dir.path()), bob(Netns(2), dir.path()), cid(Netns(3), dir.path());
  ASSERT_TRUE(host.Started() && bob.Started() && cid.Started());

  // The host creates a game in red; both others list it within about a second.
  host.Do({"pick", "Maps", "trio.map"});
  host.Do({"type", "ServerName", "Арена"});
  host.Do({"pick", "ColorBox", "Красный"});
  host.Do({"click", "Make"});
  EXPECT_EQ(host.Text("Samples1"), "Игра \"Арена\" создана");
  QElapsedTimer discovery;
  discovery.start();
  const auto listed = [](const QString& r) { return r.startsWith("Арена|10.77.0.1|"); };
  for (TLobby* client : {&bob, &cid}) {
    client->Do({"click", "LocalConnectButton"});
    EXPECT_TRUE(listed(client->WaitFor({"rows", "Servers"}, listed, 3000)));
  }
  // Announcements go out once a second; allow for a loaded machine on top.
  EXPECT_LT(discovery.elapsed(), 2000);
  RecordProperty("discovery_ms", static_cast<int>(discovery.elapsed()));

  // A name clash with the host's own name (0x83), then both clients are admitted.
  cid.Do({"clickrow", "Servers", "Арена"});
  EXPECT_EQ(cid.Text("IpEdit"), Address(1));
  cid.Do({"type", "ClientName", "Арена"});
  cid.Do({"click", "ConnectB"});
  EXPECT_EQ(cid.WaitText("Samples2", "Ошибка: Данное имя уже использовано"), "Ошибка: Данное имя уже использовано");
  cid.Do({"click", "DisConnectB"});
  cid.Do({"clear", "ClientName"});
  cid.Do({"type", "ClientName", "Cid"});
  bob.Do({"clickrow", "Servers", "Арена"});
  bob.Do({"type", "ClientName", "Bob"});
  for (TLobby* client : {&bob, &cid}) {
    client->Do({"click", "ConnectB"});
    EXPECT_EQ(client->WaitText("Samples2", "Запрос принят. Выберите цвет"), "Запрос принят. Выберите цвет");
    EXPECT_FALSE(client->Do({"items", "ClientColor"}).contains("Красный"));
  }
  // Both choose green: Bob joins, Cid is told the colour is taken (0x84) and picks blue.
  bob.Do({"pick", "ClientColor", "Зелёный"});
  bob.Do({"click", "ConnectB"});
  EXPECT_EQ(bob.Text("Samples2"), "Подключились удачно");
  host.WaitFor({"rows", "Users"}, [](const QString& r) { return r.count('\t') == 1; });
  cid.Do({"pick", "ClientColor", "Зелёный"});
  cid.Do({"click", "ConnectB"});
  EXPECT_EQ(cid.WaitText("Samples2", "Ошибка: Этот цвет уже выбран. Выберите другой"),
            "Ошибка: Этот цвет уже выбран. Выберите другой");
  EXPECT_EQ(cid.Do({"items", "ClientColor"}), "Синий\tСиренёвый\tСерый\tОранжевый\tЖёлтый\tФиолетовый\t<Случайно>");
  cid.Do({"pick", "ClientColor", "Синий"});
  cid.Do({"click", "ConnectB"});

  // The users list on all three, with the colour icons.
  const QStringList users = {"Арена|-|0|1", "Bob|" + Address(2) + "|1|1", "Cid|" + Address(3) + "|2|1"};
  EXPECT_EQ(host.WaitFor({"rows", "Users"}, [&](const QString& r) { return r == users.join('\t'); }), users.join('\t'));
  const QString shown = "Арена||0|1\tBob||1|1\tCid||2|1";
  for (TLobby* client : {&bob, &cid})
    EXPECT_EQ(client->WaitFor({"rows", "ServUsers"}, [&](const QString& r) { return r == shown; }), shown);

  // The game is full: a fourth join, from the host's own join page, is refused (0x81).
  host.Do({"click", "LocalConnectButton"});
  host.Do({"type", "IpEdit", Address(1)});
  host.Do({"type", "ClientName", "Dan"});
  host.Do({"click", "ConnectB"});
  EXPECT_EQ(host.WaitText("Samples2", "Ошибка: Количество игроков максимально"), "Ошибка: Количество игроков максимально");
  host.Do({"click", "DisConnectB"});

  // A chat line from Bob shows in every chat window, Bob's own included.
  bob.Do({"chat", "привет всем"});
  for (TLobby* lobby : {&host, &bob, &cid})
    EXPECT_EQ(lobby->WaitFor({"chatlines"}, [](const QString& r) { return r.contains("[Bob] привет всем"); }),
              "[Bob] привет всем");

  // Cid leaves: the host drops its row and Bob sees the shorter list.
  cid.Do({"click", "DisConnectB"});
  EXPECT_EQ(cid.Text("Samples2"), "Отключились");
  host.WaitFor({"rows", "Users"}, [](const QString& r) { return !r.contains("Cid"); });
  EXPECT_EQ(host.Rows("Users").size(), 2);
  EXPECT_EQ(host.Text("Samples1"), "Клиент отключился");
  EXPECT_EQ(bob.WaitFor({"rows", "ServUsers"}, [](const QString& r) { return !r.contains("Cid"); }), "Арена||0|1\tBob||1|1");

  // The host stops: Bob is told the server went away.
  host.Do({"click", "LocalStartButton"});
  host.Do({"click", "StopServButton"});
  EXPECT_EQ(host.Text("Samples1"), "Игра остановлена");
  EXPECT_TRUE(host.Rows("Users").isEmpty());
  EXPECT_EQ(bob.WaitText("Samples2", "Сервер отключился"), "Сервер отключился");
  EXPECT_TRUE(bob.Rows("ServUsers").isEmpty());
  EXPECT_EQ(bob.Do({"enabled", "ConnectB"}), "1");
  EXPECT_EQ(cid.Text("Samples2"), "Отключились");  // Cid had left: nothing reaches it
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
