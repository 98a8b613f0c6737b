// SPDX-License-Identifier: GPL-3.0-or-later
// sprite_bench.cpp -- one frame tick of the sprite engine (step with the vehicle's hit query,
// sweep, clear and paint on a 1280 x 1024 16-bit surface) against the number of trail
// segments on a 64 x 64-tile map, with the view following the vehicle; each row runs with
// the engine's spatial index (indexed:1) and with a walk over the whole tree (indexed:0).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>
#include <memory>
#include <numbers>
#include <random>
#include <string>

#include "engine/core/cos_table.h"
#include "engine/display/dx_draw.h"
#include "engine/sprites/dx_sprite.h"
#include "engine/picture/image_list.h"
#include "game/maps/map_file.h"
#include "platform/null/null_presenter.h"

using namespace quellrun;

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr std::uint32_t kBlack = 0x000000;
constexpr int kScreenW = 1280, kScreenH = 1024;
constexpr double kMapSide = 64 * 32;  // maps/fortress.map: 64 x 64 tiles

// Pictures of the game's sizes: a solid body inside a transparent (black) surround.
TDIB Picture(int width, int height, int patternWidth, int margin, std::uint32_t colour) {
  TDIB dib;
  dib.SetSize(width, height, 24);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int px = x % patternWidth;
      const bool inside = px >= margin && px < patternWidth - margin && y >= margin &&
                          y < height - margin;
      // A little texture so that the rows are not uniform.
      dib.SetPixel(x, y, inside ? colour ^ static_cast<std::uint32_t>((x * 7 + y * 13) & 0x1F) : kBlack);
    }
  return dib;
}

// The vehicle: drives 8 pixels a tick round a circle of 300 pixels about the map's centre
// (so the view, centred on it, always lies on the map), turned along its way, and runs its
// hit query every tick (hits change nothing, so the world stays as it is). Laying trail is
// measured on its own (BM_LaySegment), so that the number of segments stays as given.
class TBenchVehicle : public TImageSprite {
 public:
  void Step(int lagCount) override {
    TImageSprite::Step(lagCount);
    angle_ += 8.0 / kRadius;
    X = kMapSide / 2 + kRadius * std::cos(angle_) - 20;
    Y = kMapSide / 2 + kRadius * std::sin(angle_) - 19;
    Turn = static_cast<std::int32_t>(std::lround((angle_ + std::numbers::pi / 2) * 128 / std::numbers::pi));
    benchmark::DoNotOptimize(FindHits());
  }

 private:
  static constexpr double kRadius = 300;
  double angle_ = 0;
};

// The spatial index can be switched off on this engine (the bench also builds against an
// engine without one, for a before-and-after comparison).
template <typename TRoot>
void UseIndex(TRoot& root, bool on) {
  if constexpr (requires { root.UseSpatialIndex; }) root.UseSpatialIndex = on;
}

struct TWorld {
  TFormComponent form{1};
  TTestDXDrawPresenter presenter;
  std::unique_ptr<TDXDraw> draw;
  std::unique_ptr<TDXImageList> images;
  std::unique_ptr<TDXSpriteEngine> engine;
  TBenchVehicle* vehicle = nullptr;
  TPictureCollectionItem* trail = nullptr;
  int walls = 0;

  explicit TWorld(int segments) {
    presenter.DesktopFormat = PixelFormat565;
    draw = std::make_unique<TDXDraw>(&form, &presenter);
    draw->SetBounds(TRect{0, 0, kScreenW, kScreenH});
    images = std::make_unique<TDXImageList>(&form);
    images->SetDXDraw(draw.get());
    engine = std::make_unique<TDXSpriteEngine>(&form);
    engine->SetDXDraw(draw.get());
    draw->StartDisplay();

    auto& wall = Add("wall", Picture(32, 32, 32, 1, 0xC06020), 0, 0);
    auto& line = Add("Line0", Picture(16, 8, 8, 1, 0x3050E0), 8, 8);
    auto& gero = Add("Gero1", Picture(40, 38, 40, 3, 0xE0E0E0), 0, 0);
    TSpriteEngine& root = engine->SpriteRoot();

    ReadLevelMapFile(std::string(QUELLRUN_SOURCE_DIR) + "/maps/fortress.map",
                     [&](std::int32_t column, std::int32_t row, int) {
                       auto& w = TSprite::Create<TImageSprite>(root);
                       w.ImageItem = &wall;
                       w.X = column * 32;
                       w.Y = row * 32;
                       w.Width = w.Height = 32;
                       w.SetDepth(-1);
                       ++walls;
                     });

    vehicle = &TSprite::Create<TBenchVehicle>(root);
    vehicle->ImageItem = &gero;
    vehicle->Width = 40;
    vehicle->Height = 38;
    vehicle->PixelTest = true;
    trail = &line;

    // The trail: segments spread over the map's inside, as many players' long games leave
    // it, each at its own point of the two-frame animation.
    std::mt19937 rng(12345);
    for (int i = 0; i < segments; ++i) {
      auto& s = TSprite::Create<TImageSprite>(root);
      s.ImageItem = &line;
      s.Width = s.Height = 8;
      s.FrameCount = 2;
      s.FrameLoop = true;
      s.FrameStep = 0.003;
      s.FramePos = (i % 7) * 0.3;
      s.X = 32 + static_cast<double>(rng() % static_cast<unsigned>(kMapSide - 72));
      s.Y = 32 + static_cast<double>(rng() % static_cast<unsigned>(kMapSide - 72));
    }
  }

  TPictureCollectionItem& Add(const char* name, const TDIB& dib, int pw, int ph) {
    auto& item = images->Items().Add();
    item.SetName(name);
    item.PatternWidth = pw;
    item.PatternHeight = ph;
    item.SetPicture(dib);
    item.BuildSurfaces();
    return item;
  }

  // The view centred on the vehicle, as the game's vehicle recentres it each tick.
  void FollowVehicle() {
    engine->SpriteRoot().X = std::nearbyint(kScreenW / 2.0 - vehicle->X);
    engine->SpriteRoot().Y = std::nearbyint(kScreenH / 2.0 - vehicle->Y);
  }

  // One frame tick as the game's frame loop runs it, without input and presentation.
  void Tick() {
    engine->MoveSprites(16);
    engine->SweepSprites();
    draw->BackSurface()->FillSolid(0);
    FollowVehicle();
    engine->PaintSprites();
  }
};

TWorld& World(int segments, bool indexed) {
  static std::map<int, std::unique_ptr<TWorld>> worlds;
  auto& w = worlds[segments];
  if (!w) w = std::make_unique<TWorld>(segments);
  UseIndex(w->engine->SpriteRoot(), indexed);
  return *w;
}

// Measures the processor time of the timed loop (the machine is shared, so wall time
// would count other programs' work) and reports one iteration as a fraction of a 60 Hz
// frame of 16.7 ms.
class TFrameShare {
 public:
  TFrameShare() : start_(std::clock()) {}
  void Report(benchmark::State& state, int segments) const {
    const double seconds = static_cast<double>(std::clock() - start_) / CLOCKS_PER_SEC;
    const double per_iteration = seconds / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["frame_share"] = per_iteration / kFrameSeconds;
    state.counters["segments"] = segments;
  }

 private:
  std::clock_t start_;
};

void BM_Tick(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TWorld& world = World(n, state.range(1) != 0);
  const TFrameShare share;
  for (auto _ : state) world.Tick();
  share.Report(state, n);
  state.counters["walls"] = world.walls;
}

void BM_StepAndHitQuery(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TWorld& world = World(n, state.range(1) != 0);
  const TFrameShare share;
  for (auto _ : state) {
    world.engine->MoveSprites(16);
    world.engine->SweepSprites();
  }
  share.Report(state, n);
}

void BM_HitQueryOnly(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TWorld& world = World(n, state.range(1) != 0);
  world.FollowVehicle();
  const TFrameShare share;
  for (auto _ : state) benchmark::DoNotOptimize(world.vehicle->FindHits());
  share.Report(state, n);
}

void BM_ClearAndPaint(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TWorld& world = World(n, state.range(1) != 0);
  world.FollowVehicle();
  const TFrameShare share;
  for (auto _ : state) {
    world.draw->BackSurface()->FillSolid(0);
    world.engine->PaintSprites();
  }
  share.Report(state, n);
}

// One trail segment laid behind the vehicle as the game lays it, then killed and swept again
// (which the game never does), so that the number of segments stays as given.
void BM_LaySegment(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TWorld& world = World(n, state.range(1) != 0);
  TSpriteEngine& root = world.engine->SpriteRoot();
  const TBenchVehicle& v = *world.vehicle;
  for (auto _ : state) {
    auto& s = TSprite::Create<TImageSprite>(root);
    s.ImageItem = world.trail;
    s.X = v.X - 40 * TableCos(v.Turn) + 20;
    s.Y = v.Y - 40 * TableSin(v.Turn) + 20;
    s.Width = s.Height = 8;
    s.FrameCount = 2;
    s.FrameLoop = true;
    s.FrameStep = 0.003;
    s.Kill();
    root.Sweep();
  }
  state.counters["segments"] = n;
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"segments", "indexed"});
  for (int n : {1000, 10000, 50000, 100000, 200000})
    for (int indexed : {1, 0}) b->Args({n, indexed});
  b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_Tick)->Apply(Sizes);
BENCHMARK(BM_StepAndHitQuery)->Apply(Sizes);
BENCHMARK(BM_HitQueryOnly)->Apply(Sizes);
BENCHMARK(BM_ClearAndPaint)->Apply(Sizes);
BENCHMARK(BM_LaySegment)->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
