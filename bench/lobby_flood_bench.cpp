// SPDX-License-Identifier: GPL-3.0-or-later
// lobby_flood_bench.cpp -- the lobby under a flood for 5 s while a peer sends acknowledged
// probes every 20 ms. Two floods: chat lines at 20,000 datagrams per second, and a junk
// mix at 3,000 per second of datagrams that carry no message (oversized 300-byte chat
// lines, lone kind bytes, acknowledged datagrams without payload). Reports how fast and
// how often the probes are acknowledged, how long the event loop stalled, the chat lines
// kept and the growth of resident memory.
//
// It sends to the lobby port on loopback: run it inside a private network namespace,
//   unshare -n sh -c 'ip link set lo up; build/bench/lobby_flood_bench'
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/lobby/chat_form.h"
#include "app/lobby/main_form.h"
#include "ui_chat_form.h"

using namespace quellrun;

namespace {

constexpr std::uint16_t kLobbyPort = 21666;

int OpenSocket() {
  int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  return fd;
}

void SendTo(int fd, const std::string& bytes) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(kLobbyPort);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
}

long ResidentKb() {
  std::ifstream f("/proc/self/status");
  std::string key;
  while (f >> key) {
    if (key == "VmRSS:") {
      long kb = 0;
      f >> kb;
      return kb;
    }
    f.ignore(1 << 16, '\n');
  }
  return 0;
}

using Clock = std::chrono::steady_clock;

// Reads acknowledgements until `until`, recording each probe's round trip.
void CollectAcks(int fd, const std::vector<Clock::time_point>& sent_at, std::vector<double>& latencies_ms,
                 Clock::time_point until) {
  while (Clock::now() < until) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 2) != 1) continue;
    unsigned char ack[8];
    if (::recv(fd, ack, sizeof ack, 0) == 3 && ack[0] == 1) {
      const std::uint16_t got = static_cast<std::uint16_t>(ack[1] | (ack[2] << 8));
      latencies_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent_at[got]).count());
    }
  }
}

enum class TFlood { Chat, Junk };

// The datagram number `n` of a flood.
std::string FloodDatagram(TFlood kind, long n) {
  if (kind == TFlood::Chat) return std::string("\0\x0c[Flood] line ", 15) + std::to_string(n);
  switch (n % 3) {
    case 0: return std::string("\0\x0c", 2) + std::string(298, 'j');  // longer than a lobby reads
    case 1: return std::string(1, '\0');                                 // an empty payload
    default: {                                                           // acknowledged, no payload
      const auto id = static_cast<std::uint16_t>(40000 + n % 20000);
      return {2, static_cast<char>(id & 0xFF), static_cast<char>(id >> 8)};
    }
  }
}

void BM_LobbyUnderFlood(benchmark::State& state) {
  const TFlood kind = static_cast<TFlood>(state.range(0));
  state.SetLabel(kind == TFlood::Chat ? "chat lines, 20000/s" : "junk mix, 3000/s");
  for (auto _ : state) {
    TMainForm lobby;
    TChatForm chat([] { return QString(); }, [&](const std::string& m) { lobby.push(m); });
    lobby.SetWindows(nullptr, nullptr, &chat);
    const long rss_before = ResidentKb();

    std::atomic<bool> stop{false};
    const int kRate = kind == TFlood::Chat ? 20000 : 3000;
    constexpr int kSeconds = 5;
    std::thread flood([&] {
      int fd = OpenSocket();
      const auto start = Clock::now();
      long sent = 0;
      while (!stop && Clock::now() - start < std::chrono::seconds(kSeconds)) {
        const long due = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count() *
                         kRate / 1000000;
        for (; sent < due; ++sent) SendTo(fd, FloodDatagram(kind, sent));
        std::this_thread::sleep_for(std::chrono::microseconds(500));
      }
      ::close(fd);
    });

    std::vector<double> latencies_ms;
    int probes = 0;
    std::thread prober([&] {
      int fd = OpenSocket();
      std::vector<Clock::time_point> sent_at(65536);
      const auto start = Clock::now();
      for (std::uint16_t id = 5; Clock::now() - start < std::chrono::seconds(kSeconds); ++id) {
        std::string d = {2, static_cast<char>(id & 0xFF), static_cast<char>(id >> 8), 12};
        d += "[probe] " + std::to_string(id);
        sent_at[id] = Clock::now();
        SendTo(fd, d);
        ++probes;
        CollectAcks(fd, sent_at, latencies_ms, Clock::now() + std::chrono::milliseconds(20));
      }
      // Late acknowledgements still count, up to 250 ms after the last probe.
      CollectAcks(fd, sent_at, latencies_ms, Clock::now() + std::chrono::milliseconds(250));
      ::close(fd);
    });

    // The event loop's own pulse: a 10 ms timer whose worst lateness shows stalls.
    QElapsedTimer pulse;
    pulse.start();
    qint64 last = 0, worst_gap = 0;
    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
      worst_gap = std::max(worst_gap, pulse.elapsed() - last);
      last = pulse.elapsed();
    });
    heartbeat.start(10);
    QTimer::singleShot((kSeconds + 1) * 1000, [] { QApplication::quit(); });
    QApplication::exec();
    stop = true;
    flood.join();
    prober.join();

    std::sort(latencies_ms.begin(), latencies_ms.end());
    const double p95 = latencies_ms.empty() ? 1e9 : latencies_ms[latencies_ms.size() * 95 / 100];
    chat.FlushLines();
    state.counters["probes"] = probes;
    state.counters["answered_pct"] = 100.0 * static_cast<double>(latencies_ms.size()) / std::max(probes, 1);
    state.counters["ack_p95_ms"] = p95;
    state.counters["worst_loop_gap_ms"] = static_cast<double>(worst_gap);
    state.counters["chat_lines"] = chat.Widgets().ChatBox->blockCount();
    state.counters["rss_growth_MB"] = static_cast<double>(ResidentKb() - rss_before) / 1024.0;
  }
}
BENCHMARK(BM_LobbyUnderFlood)->Arg(static_cast<int>(TFlood::Chat))->Arg(static_cast<int>(TFlood::Junk))
    ->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
