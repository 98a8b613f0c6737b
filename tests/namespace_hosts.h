// SPDX-License-Identifier: GPL-3.0-or-later
// namespace_hosts.h -- private networks for multi-host tests: network namespace hosts joined
// to bridges in the test's own namespace by veth links, and a lobby program on a host
// spoken to line by line (tests/lobby_driver.cpp). Everything is removed again on
// destruction, so a test run leaves no host or link behind.
#pragma once
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QThread>

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "netns_guard.h"

// Tests that make namespace hosts run only as root inside the test command's namespace.
#define QUELLRUN_REQUIRE_NAMESPACE_HOSTS()                                                  \
  do {                                                                                     \
    QUELLRUN_REQUIRE_NETNS();                                                              \
    if (::geteuid() != 0) GTEST_SKIP() << "needs root inside the test namespace to make hosts"; \
  } while (0)

inline int Sh(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

// Bridges and hosts with names of the test's own (interface names stay within 15 bytes).
class TNamespaceNetwork {
 public:
  TNamespaceNetwork() = default;
  TNamespaceNetwork(const TNamespaceNetwork&) = delete;
  TNamespaceNetwork& operator=(const TNamespaceNetwork&) = delete;
  ~TNamespaceNetwork() { TearDown(); }

  bool AddBridge(const std::string& bridge) {
    Sh("ip link del " + bridge);
    bridges_.push_back(bridge);
    return Sh("ip link add " + bridge + " type bridge") == 0 && Sh("ip link set " + bridge + " up") == 0;
  }
  bool AddHost(const std::string& host) {
    Sh("ip netns del " + host);
    hosts_.push_back(host);
    return Sh("ip netns add " + host) == 0 && Sh("ip -n " + host + " link set lo up") == 0;
  }
  // Links `host` to `bridge` through a veth pair whose host end is `inner` with `cidr`
  // (e.g. "10.77.0.1/24"); `outer` is the bridge end. With `broadcastRoute`, the host's
  // 255.255.255.255 goes out of this link.
  bool Link(const std::string& host, const std::string& bridge, const std::string& outer, const std::string& inner,
            const std::string& cidr, bool broadcastRoute = false) {
    Sh("ip link del " + outer);
    links_.push_back(outer);
    const std::string address = cidr.substr(0, cidr.find('/'));
    return Sh("ip link add " + outer + " type veth peer name " + inner) == 0 &&
           Sh("ip link set " + inner + " netns " + host) == 0 && Sh("ip link set " + outer + " master " + bridge) == 0 &&
           Sh("ip link set " + outer + " up") == 0 && Sh("ip -n " + host + " addr add " + cidr + " dev " + inner) == 0 &&
           Sh("ip -n " + host + " link set " + inner + " up") == 0 &&
           (!broadcastRoute ||
            Sh("ip -n " + host + " route add 255.255.255.255/32 dev " + inner + " src " + address) == 0);
  }

 private:
  void TearDown() {
    for (const std::string& h : hosts_) Sh("ip netns del " + h);
    for (const std::string& l : links_) Sh("ip link del " + l);
    for (const std::string& b : bridges_) Sh("ip link del " + b);
  }
  std::vector<std::string> bridges_, hosts_, links_;
};

// A working directory for lobby programs holding maps/trio.map, a map of three spawn points.
// False when it cannot be written.
inline bool WriteTrioMap(const QString& workDir) {
  if (!QDir(workDir).mkpath("maps")) return false;
  std::ofstream out(QDir(workDir).filePath("maps/trio.map").toStdString());
  out << "11\n7\n############\n#A         #\n#          #\n#A         #\n#          #\n#A         #\n#          #\n############\n";
  return static_cast<bool>(out);
}

// A working directory for lobby programs holding a copy of the shipped map `map` in maps/.
// False when it cannot be made.
inline bool CopyShippedMap(const QString& workDir, const QString& map) {
  return QDir(workDir).mkpath("maps") &&
         QFile::copy(QUELLRUN_SOURCE_DIR "/maps/" + map, QDir(workDir).filePath("maps/" + map));
}

// One lobby program on a namespace host (or, with no host named, in the test's own
// namespace), spoken to line by line. `environment` adds variables ("DISPLAY=:5").
class TLobby {
 public:
  TLobby(const std::string& netns, const QString& workDir, const QStringList& environment = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& e : environment) env.insert(e.section('=', 0, 0), e.section('=', 1));
    process_.setProcessEnvironment(env);
    process_.setWorkingDirectory(workDir);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (netns.empty())
      process_.start(LOBBY_DRIVER, {});
    else
      process_.start("ip", {"netns", "exec", QString::fromStdString(netns), LOBBY_DRIVER});
    started_ = process_.waitForStarted(5000) && ReadLine() == "OK ready";
  }
  ~TLobby() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.write("quit\n");
    if (!process_.waitForFinished(3000)) process_.kill();
    process_.waitForFinished(1000);
  }
  bool Started() const { return started_; }

  // Runs one command; the result after "OK ", or the whole answer when it is not OK.
  QString Do(const QStringList& fields) {
    if (process_.state() != QProcess::Running) {
      ADD_FAILURE() << "lobby program is not running: " << fields.join(' ').toStdString();
      return {};
    }
    process_.write((fields.join('\t') + '\n').toUtf8());
    process_.waitForBytesWritten(1000);
    const QString answer = ReadLine();
    if (answer.startsWith("OK ")) return answer.mid(3);
    ADD_FAILURE() << fields.join(' ').toStdString() << " -> " << answer.toStdString();
    return answer;
  }
  QString Text(const QString& widget) { return Do({"text", widget}); }
  QStringList Rows(const QString& list) {
    const QString r = Do({"rows", list});
    return r.isEmpty() ? QStringList() : r.split('\t');
  }

  // Asks `fields` every 50 ms until `done` holds for the result or `ms` pass; the last result.
  QString WaitFor(const QStringList& fields, const std::function<bool(const QString&)>& done, int ms = 3000) {
    QElapsedTimer t;
    t.start();
    QString r;
    do {
      r = Do(fields);
      if (done(r)) return r;
      QThread::msleep(50);
    } while (t.elapsed() < ms);
    return r;
  }
  QString WaitText(const QString& widget, const QString& expected) {
    return WaitFor({"text", widget}, [&](const QString& r) { return r == expected; });
  }
  // Waits for the program to end by itself; its exit status, or -1 when it did not end
  // within `ms` or crashed.
  int WaitForExit(int ms) {
    if (process_.state() != QProcess::NotRunning && !process_.waitForFinished(ms)) return -1;
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
  }

 private:
  QString ReadLine() {
    QElapsedTimer t;
    t.start();
    while (!process_.canReadLine() && t.elapsed() < 10000) process_.waitForReadyRead(100);
    QString line = QString::fromUtf8(process_.readLine());
    if (line.endsWith('\n')) line.chop(1);
    return line;
  }
  QProcess process_;
  bool started_ = false;
};

// The create page as a player fills it: `map`, the server name, the colour (its name in the
// colour box) and the shared arena ticked or not; then "Создать". False when a step failed.
inline bool CreateGame(TLobby& host, const QString& map, const QString& server, const QString& colour, bool sharedArena) {
  host.Do({"pick", "Maps", map});
  host.Do({"type", "ServerName", server});
  host.Do({"pick", "ColorBox", colour});
  if ((host.Do({"checked", "SharedArena"}) == "1") != sharedArena) host.Do({"click", "SharedArena"});
  host.Do({"click", "Make"});
  return host.Text("Samples1") == "Игра \"" + server + "\" создана";
}

// The join page as a player uses it: waits for `server` to be announced from `address`,
// picks it, asks to join as `name` and joins in `colour`. False when a step failed.
inline bool JoinGame(TLobby& client, const QString& server, const QString& address, const QString& name,
                     const QString& colour) {
  client.Do({"click", "LocalConnectButton"});
  const auto listed = [&](const QString& r) { return r.startsWith(server + "|" + address + "|"); };
  if (!listed(client.WaitFor({"rows", "Servers"}, listed, 10000))) return false;
  client.Do({"clickrow", "Servers", server});
  client.Do({"type", "ClientName", name});
  client.Do({"click", "ConnectB"});
  if (client.WaitText("Samples2", "Запрос принят. Выберите цвет") != "Запрос принят. Выберите цвет") return false;
  client.Do({"pick", "ClientColor", colour});
  client.Do({"click", "ConnectB"});
  return client.WaitText("Samples2", "Подключились удачно") == "Подключились удачно";
}
