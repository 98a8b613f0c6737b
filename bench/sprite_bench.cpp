// sprite_bench.cpp -- one frame tick of the sprite engine (step with the vehicle's hit
// query, sweep, clear and paint on a 1280 x 1024 16-bit surface) against the trail length.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <memory>
#include <string>

#include "engine/dx_draw.h"
#include "engine/dx_sprite.h"
#include "engine/image_list.h"
#include "game/map_file.h"
#include "platform/null/null_presenter.h"

using namespace quellrun;

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr std::uint32_t kBlack = 0x000000;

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

// The vehicle: advances its (single) frame and runs its hit query every tick, without
// moving, so every iteration sees the same world.
class TBenchVehicle : public TImageSprite {
 public:
  void Step(int lagCount) override {
    TImageSprite::Step(lagCount);
    benchmark::DoNotOptimize(FindHits());
  }
};

struct TWorld {
  TFormComponent form{1};
  TTestDXDrawPresenter presenter;
  std::unique_ptr<TDXDraw> draw;
  std::unique_ptr<TDXImageList> images;
  std::unique_ptr<TDXSpriteEngine> engine;
  int walls = 0;

  explicit TWorld(int segments) {
    presenter.DesktopFormat = PixelFormat565;
    draw = std::make_unique<TDXDraw>(&form, &presenter);
    draw->SetBounds(TRect{0, 0, 1280, 1024});
    images = std::make_unique<TDXImageList>(&form);
    images->SetDXDraw(draw.get());
    engine = std::make_unique<TDXSpriteEngine>(&form);
    engine->SetDXDraw(draw.get());
    draw->StartDisplay();

    auto& wall = Add("wall", Picture(32, 32, 32, 1, 0xC06020), 0, 0);
    auto& line = Add("Line0", Picture(16, 8, 8, 1, 0x3050E0), 8, 8);
    auto& gero = Add("Gero1", Picture(40, 38, 40, 3, 0xE0E0E0), 0, 0);
    TSpriteEngine& root = engine->SpriteRoot();

    ReadLevelMapFile(std::string(QUELLRUN_SOURCE_DIR) + "/maps/arena.map",
                     [&](std::int32_t column, std::int32_t row, int) {
                       auto& w = TSprite::Create<TImageSprite>(root);
                       w.ImageItem = &wall;
                       w.X = column * 32;
                       w.Y = row * 32;
                       w.Width = w.Height = 32;
                       w.SetDepth(-1);
                       ++walls;
                     });

    auto& vehicle = TSprite::Create<TBenchVehicle>(root);
    vehicle.ImageItem = &gero;
    vehicle.Width = 40;
    vehicle.Height = 38;
    vehicle.PixelTest = true;
    vehicle.Turn = 16;
    vehicle.X = 500;
    vehicle.Y = 44;  // over the first rows of trail: a few rectangles overlap

    // The trail: segments 24 pixels apart along rows 8 pixels apart across the map's
    // inside, as a long game leaves it; beyond one sweep of the map they lie over the
    // earlier ones.
    for (int i = 0; i < segments; ++i) {
      auto& s = TSprite::Create<TImageSprite>(root);
      s.ImageItem = &line;
      s.Width = s.Height = 8;
      s.FrameCount = 2;
      s.FrameLoop = true;
      s.FrameStep = 0.003;
      s.FramePos = (i % 7) * 0.3;
      const int along = i * 24;
      const int row = along / 960;
      s.X = 40 + along % 960 + (row % 3) * 8;
      s.Y = 40 + (row * 8) % 960;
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

  // One frame tick as the game's frame loop runs it, without input and presentation.
  void Tick() {
    engine->MoveSprites(16);
    engine->SweepSprites();
    draw->BackSurface()->FillSolid(0);
    engine->SpriteRoot().X = 100;
    engine->SpriteRoot().Y = 0;
    engine->PaintSprites();
  }
};

TWorld& World(int segments) {
  static std::map<int, std::unique_ptr<TWorld>> worlds;
  auto& w = worlds[segments];
  if (!w) w = std::make_unique<TWorld>(segments);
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
  TWorld& world = World(n);
  const TFrameShare share;
  for (auto _ : state) world.Tick();
  share.Report(state, n);
  state.counters["walls"] = world.walls;
}

void BM_StepAndHitQuery(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TWorld& world = World(n);
  const TFrameShare share;
  for (auto _ : state) {
    world.engine->MoveSprites(16);
    world.engine->SweepSprites();
  }
  share.Report(state, n);
}

void BM_HitQueryOnly(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TWorld& world = World(n);
  TSprite& vehicle = world.engine->SpriteRoot().ChildAt(world.walls);
  const TFrameShare share;
  for (auto _ : state) benchmark::DoNotOptimize(vehicle.FindHits());
  share.Report(state, n);
}

void BM_ClearAndPaint(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TWorld& world = World(n);
  const TFrameShare share;
  for (auto _ : state) {
    world.draw->BackSurface()->FillSolid(0);
    world.engine->PaintSprites();
  }
  share.Report(state, n);
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int n : {1000, 10000, 12000, 50000}) b->Arg(n);
  b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_Tick)->Apply(Sizes);
BENCHMARK(BM_StepAndHitQuery)->Apply(Sizes);
BENCHMARK(BM_HitQueryOnly)->Apply(Sizes);
BENCHMARK(BM_ClearAndPaint)->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
