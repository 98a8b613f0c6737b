// SPDX-License-Identifier: GPL-3.0-or-later
// arena_bench.cpp -- computer opponents in a headless arena (no window, no network) on every
// shipped map with fixed seeds: how long a lone opponent of each strength survives (median
// and 10th percentile, against an upper bound on the smaller maps), the share of
// one-against-one rounds each strength wins against the others, and what a decision costs
// (processor time of the deciding thread: mean and 99.9th percentile).
//
//   arena_bench [--threads N] [--lone N] [--duels N] [--map NAME] [--strength NAME] [--no-lone] [--no-duels]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include <time.h>

#include "assets/embedded_assets.h"
#include "game/arena/arena_world.h"
#include "game/arena/computer_player.h"
#include "game/arena/planning_grid.h"
#include "game/maps/map_file.h"

using namespace quellrun;

namespace {

constexpr const char* kMaps[] = {"arena", "crossroads", "duel", "fortress", "labyrinth", "tower"};
constexpr TStrength kStrengths[] = {TStrength::Weak, TStrength::Medium, TStrength::Strong};
constexpr const char* kStrengthWords[] = {"weak", "medium", "strong"};
constexpr std::uint32_t kLoneCap = 5 * 60 * kTicksPerSecond;  // a lone run stops after 5 minutes
constexpr std::uint32_t kDuelCap = 3 * 60 * kTicksPerSecond;  // a duel still open then is a draw

struct TMap {
  std::string Name;
  std::unique_ptr<TArenaWorld> World;
  std::vector<TSpawnPoint> Spawns;
  double Bound = 0;  // seconds a lone vehicle could survive at best
};

// A lone vehicle cannot outlast its map: every tick it drives 8 pixels, and the trail behind
// it closes the corner positions within reach of its segments; the next lane can run no
// closer than 14 pixels (a horizontal lane laid above the last), so each tick uses up at
// least 8 x 14 pixels of the free corner positions. The last turning circle (217 pixels
// across) is never filled: the vehicle cannot turn inside what is left of it.
double BoundSeconds(const TArenaWorld& world) {
  const TPlanningGrid grid(world);
  double free = 0;
  for (std::int32_t y = 0; y < world.Rows() * 32; ++y)
    for (std::int32_t x = 0; x < world.Columns() * 32; ++x) free += grid.Free(x, y);
  const double radius = 217.0 / 2;
  const double usable = free - std::numbers::pi * radius * radius;
  return usable / (kVehicleSpeed * 14) / kTicksPerSecond;
}

// Processor time the calling thread has used, to the nanosecond (POSIX's thread clock; the
// time structure is whatever clock_gettime takes).
template <class TTime>
double ClockSeconds(int (*read)(clockid_t, TTime*)) {
  TTime t{};
  read(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
double ThreadSeconds() { return ClockSeconds(&clock_gettime); }

struct TEntrant {
  TStrength Strength;
  std::uint32_t Seed;
  TSpawnPoint Spawn;
};

// The tick each entrant exploded in (0: still driving when the round stopped), and the
// ticks the round lasted.
struct TOutcome {
  std::vector<std::uint32_t> Exploded;
  std::uint32_t Ticks = 0;
};

// Decision costs by strength, in microseconds.
struct TCosts {
  std::vector<double> ByStrength[3];
  void Add(const TCosts& other) {
    for (int s = 0; s < 3; ++s) ByStrength[s].insert(ByStrength[s].end(), other.ByStrength[s].begin(), other.ByStrength[s].end());
  }
};

// One round: every entrant's vehicle from its spawn point with heading 0, stepped each tick
// in player order with every segment deadly, until at most one drives (none, alone).
TOutcome PlayRound(const TArenaWorld& map, const std::vector<TEntrant>& entrants, std::uint32_t cap, TCosts& costs) {
  TArenaWorld world = map;
  world.ClearSegments();
  const std::size_t n = entrants.size();
  std::vector<TComputerPlayer> players;
  std::vector<TRun> runs(n);
  for (std::size_t p = 0; p < n; ++p) {
    players.emplace_back(static_cast<std::uint8_t>(p), entrants[p].Strength, entrants[p].Seed);
    players.back().Prepare(world);  // at the round's start, not in a tick
    runs[p].Vehicle = TVehicleState{entrants[p].Spawn.X * 32.0, entrants[p].Spawn.Y * 32.0, 0, 0};
  }
  TOutcome out;
  out.Exploded.assign(n, 0);
  std::vector<TRival> rivals;
  const auto deadly = [](const TSegment&) { return true; };
  for (std::uint32_t tick = 1; tick <= cap; ++tick) {
    for (std::size_t p = 0; p < n; ++p) {
      if (!runs[p].Driving()) continue;
      rivals.clear();
      for (std::size_t q = 0; q < n; ++q)
        if (q != p && runs[q].Driving()) rivals.push_back({static_cast<std::uint8_t>(q), runs[q].Vehicle});
      const double before = ThreadSeconds();
      const TSteer steer = players[p].Decide(world, runs[p].Vehicle, tick, rivals);
      costs.ByStrength[static_cast<int>(entrants[p].Strength)].push_back((ThreadSeconds() - before) * 1e6);
      if (world.Step(static_cast<std::uint8_t>(p), runs[p], steer, deadly)) out.Exploded[p] = tick;
    }
    out.Ticks = tick;
    const auto driving = std::count_if(runs.begin(), runs.end(), [](const TRun& r) { return r.Driving(); });
    if (driving == 0 || (n > 1 && driving <= 1)) break;
  }
  return out;
}

double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const double at = q * static_cast<double>(v.size() - 1);
  const auto lo = static_cast<std::size_t>(at);
  const std::size_t hi = std::min(lo + 1, v.size() - 1);
  return v[lo] + (v[hi] - v[lo]) * (at - static_cast<double>(lo));
}

// Runs `jobs` on `threads` threads.
template <class TJob>
void RunAll(std::vector<TJob>& jobs, int threads) {
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&] {
      for (std::size_t i; (i = next++) < jobs.size();) jobs[i]();
    });
  for (std::thread& t : pool) t.join();
}

}  // namespace

int main(int argc, char** argv) {
  int threads = 2, loneRuns = 12, duelRounds = 32;
  bool lone = true, duels = true;
  std::string only, strengthOnly;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--threads" && i + 1 < argc) threads = std::atoi(argv[++i]);
    else if (a == "--lone" && i + 1 < argc) loneRuns = std::atoi(argv[++i]);
    else if (a == "--duels" && i + 1 < argc) duelRounds = std::atoi(argv[++i]);
    else if (a == "--map" && i + 1 < argc) only = argv[++i];
    else if (a == "--strength" && i + 1 < argc) strengthOnly = argv[++i];
    else if (a == "--no-lone") lone = false;
    else if (a == "--no-duels") duels = false;
    else {
      std::fprintf(stderr, "usage: %s [--threads N] [--lone N] [--duels N] [--map NAME] [--strength NAME] [--no-lone] [--no-duels]\n", argv[0]);
      return 2;
    }
  }
  const auto pictures = std::make_shared<const TWorldPictures>(TWorldPictures::BuiltIn(assets::Find));
  std::vector<TMap> maps;
  for (const char* name : kMaps) {
    if (!only.empty() && only != name) continue;
    const std::string path = std::string(QUELLRUN_SOURCE_DIR) + "/maps/" + name + ".map";
    TMap m;
    m.Name = name;
    m.World = std::make_unique<TArenaWorld>(TArenaWorld::FromMapFile(pictures, path));
    m.Spawns = ReadLobbyMapFile(path).Spawns;
    m.Bound = BoundSeconds(*m.World);
    maps.push_back(std::move(m));
  }
  TCosts costs;
  std::mutex lock;
  const auto wallStart = std::chrono::steady_clock::now();

  if (lone) {
    // seconds survived, by map and strength
    std::vector<std::vector<std::vector<double>>> survived(maps.size(), std::vector<std::vector<double>>(3));
    std::vector<std::function<void()>> jobs;
    for (std::size_t m = 0; m < maps.size(); ++m)
      for (int s = 0; s < 3; ++s)
        for (int r = 0; r < loneRuns; ++r) {
          if (!strengthOnly.empty() && strengthOnly != kStrengthWords[s]) continue;
          jobs.push_back([&, m, s, r] {
            const TMap& map = maps[m];
            const std::vector<TEntrant> entrants{{kStrengths[s], static_cast<std::uint32_t>(1000 + r), map.Spawns[static_cast<std::size_t>(r) % map.Spawns.size()]}};
            TCosts c;
            const TOutcome out = PlayRound(*map.World, entrants, kLoneCap, c);
            const double seconds = out.Ticks / static_cast<double>(kTicksPerSecond);
            std::lock_guard<std::mutex> g(lock);
            survived[m][static_cast<std::size_t>(s)].push_back(seconds);
            costs.Add(c);
          });
        }
    RunAll(jobs, threads);
    std::printf("Lone opponent: seconds survived, median and 10th percentile (%d runs per map and strength,\n"
                "spawn points in turn, seeds differing; 300 = still driving after 5 minutes)\n", loneRuns);
    std::printf("%-11s %15s %15s %15s %9s\n", "map", "weak", "medium", "strong", "bound");
    for (std::size_t m = 0; m < maps.size(); ++m) {
      std::printf("%-11s", maps[m].Name.c_str());
      for (int s = 0; s < 3; ++s) {
        const std::vector<double>& v = survived[m][static_cast<std::size_t>(s)];
        if (v.empty()) {
          std::printf(" %15s", "-");
          continue;
        }
        char cell[32];
        std::snprintf(cell, sizeof cell, "%.1f / %.1f", Quantile(v, 0.5), Quantile(v, 0.1));
        std::printf(" %15s", cell);
      }
      std::printf(" %9.1f\n", maps[m].Bound);
    }
    std::printf("bound: (free corner positions - one turning circle) / (8 x 14 pixels) ticks, the longest a\n"
                "lone vehicle could last if every lane lay as close to the last as the trail allows\n");
    std::printf("\n");
  }

  if (duels) {
    struct TTally {
      int Stronger = 0, Weaker = 0, Draws = 0;
      double Seconds = 0;
    };
    const std::pair<int, int> pairings[] = {{1, 0}, {2, 1}, {2, 0}};  // stronger, weaker
    std::vector<std::vector<TTally>> tallies(maps.size(), std::vector<TTally>(3));
    std::vector<std::function<void()>> jobs;
    for (std::size_t m = 0; m < maps.size(); ++m)
      for (int k = 0; k < 3; ++k)
        for (int r = 0; r < duelRounds; ++r)
          jobs.push_back([&, m, k, r] {
            const TMap& map = maps[m];
            const std::size_t count = map.Spawns.size();
            // Two different spawn points, in turn; every other round the two swap them, and
            // every other pair of rounds the stronger steps first.
            const std::size_t pair = static_cast<std::size_t>(r / 2);
            const std::size_t a = pair % count, b = (a + 1 + pair / count % (count - 1)) % count;
            const bool swap = r % 2 == 1;
            const bool strongerFirst = (r / 2) % 2 == 0;
            const TEntrant stronger{kStrengths[pairings[k].first], static_cast<std::uint32_t>(2000 + r), map.Spawns[swap ? b : a]};
            const TEntrant weaker{kStrengths[pairings[k].second], static_cast<std::uint32_t>(3000 + r), map.Spawns[swap ? a : b]};
            const std::vector<TEntrant> entrants = strongerFirst ? std::vector<TEntrant>{stronger, weaker} : std::vector<TEntrant>{weaker, stronger};
            TCosts c;
            const TOutcome out = PlayRound(*map.World, entrants, kDuelCap, c);
            const std::uint32_t s = out.Exploded[strongerFirst ? 0 : 1], w = out.Exploded[strongerFirst ? 1 : 0];
            std::lock_guard<std::mutex> g(lock);
            TTally& t = tallies[m][static_cast<std::size_t>(k)];
            if (s == w) ++t.Draws;  // both at once, or both still driving at the cap
            else if (s == 0 || (w != 0 && s > w)) ++t.Stronger;
            else ++t.Weaker;
            t.Seconds += out.Ticks / static_cast<double>(kTicksPerSecond);
            costs.Add(c);
          });
    RunAll(jobs, threads);
    std::printf("One against one: rounds won by the stronger / the weaker / draws (%d rounds per pairing and map)\n", duelRounds);
    std::printf("%-11s %-16s %-16s %-16s\n", "map", "medium-weak", "strong-medium", "strong-weak");
    std::vector<TTally> total(3);
    for (std::size_t m = 0; m < maps.size(); ++m) {
      std::printf("%-11s", maps[m].Name.c_str());
      for (std::size_t k = 0; k < 3; ++k) {
        const TTally& t = tallies[m][k];
        char cell[64];
        std::snprintf(cell, sizeof cell, "%d/%d/%d %3.0f%%", t.Stronger, t.Weaker, t.Draws, 100.0 * t.Stronger / std::max(1, duelRounds));
        std::printf(" %-16s", cell);
        total[k].Stronger += t.Stronger;
        total[k].Weaker += t.Weaker;
        total[k].Draws += t.Draws;
        total[k].Seconds += t.Seconds;
      }
      std::printf("\n");
    }
    std::printf("%-11s", "all maps");
    for (std::size_t k = 0; k < 3; ++k) {
      const TTally& t = total[k];
      char cell[64];
      std::snprintf(cell, sizeof cell, "%d/%d/%d %3.0f%%", t.Stronger, t.Weaker, t.Draws,
                    100.0 * t.Stronger / std::max(1, t.Stronger + t.Weaker + t.Draws));
      std::printf(" %-16s", cell);
    }
    std::printf("\n%-11s", "mean length");
    for (std::size_t k = 0; k < 3; ++k) {
      const TTally& t = total[k];
      std::printf(" %-16.1f", t.Seconds / std::max(1, t.Stronger + t.Weaker + t.Draws));
    }
    std::printf(" seconds\n\n");
  }

  std::printf("Decision cost (processor time of the deciding thread, microseconds)\n");
  std::printf("%-8s %10s %9s %9s %9s %9s\n", "strength", "decisions", "mean", "p99", "p99.9", "max");
  for (int s = 0; s < 3; ++s) {
    const std::vector<double>& v = costs.ByStrength[s];
    double sum = 0;
    for (const double d : v) sum += d;
    std::printf("%-8s %10zu %9.1f %9.1f %9.1f %9.1f\n", kStrengthWords[s], v.size(), v.empty() ? 0 : sum / static_cast<double>(v.size()),
                Quantile(v, 0.99), Quantile(v, 0.999), v.empty() ? 0 : *std::max_element(v.begin(), v.end()));
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  std::printf("\n%.0f s on %d threads\n", wall, threads);
  return 0;
}
