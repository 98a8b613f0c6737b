// SPDX-License-Identifier: GPL-3.0-or-later
// map_file_bench.cpp -- reading a map: the lobby's reading (preview tiles and spawn points)
// and the level builder's (one call per wall), for map sizes from the default to the
// largest the lobby accepts.
#include <benchmark/benchmark.h>

#include <string>

#include "game/maps/map_file.h"

using namespace quellrun;

namespace {

// A square map of `side` tiles: a wall border, a wall every fourth tile inside, four spawns.
std::string MapText(int side) {
  std::string text = std::to_string(side - 1) + "\n" + std::to_string(side - 1) + "\n";
  for (int r = 0; r < side; ++r) {
    for (int c = 0; c < side; ++c) {
      const bool border = r == 0 || c == 0 || r == side - 1 || c == side - 1;
      text += border ? '0' : (r == 2 && c < 6 && c % 2 == 1) ? 'A' : ((r * 7 + c) % 4 == 0 ? '#' : ' ');
    }
    text += "\r\n";
  }
  return text;
}

void BM_LobbyReading(benchmark::State& state) {
  const std::string text = MapText(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TMapTextReader reader = TMapTextReader::FromBytes(text);
    benchmark::DoNotOptimize(ReadLobbyMap(reader));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_LobbyReading)->Arg(33)->Arg(64)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);

void BM_LevelReading(benchmark::State& state) {
  const std::string text = MapText(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TMapTextReader reader = TMapTextReader::FromBytes(text);
    long walls = 0;
    ReadLevelMap(reader, [&](std::int32_t, std::int32_t, int number) { walls += number; });
    benchmark::DoNotOptimize(walls);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_LevelReading)->Arg(33)->Arg(64)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
