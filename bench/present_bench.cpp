// SPDX-License-Identifier: GPL-3.0-or-later
// present_bench.cpp -- the cost of showing one 1280 x 1024 5-6-5 frame on a 1280 x 1024 and a
// 1920 x 1080 screen: our OpenGL path, our raster path and SDL2's renderer doing the same job
// (a streaming RGB565 texture, SDL_RenderSetLogicalSize, linear filtering, no vsync), side
// by side in one run; then the game window's frame loop painting 1,000 sprites for 10 s
// (ticks per second and the process's CPU use), and the CPU use of the frame timer alone
// while the game window is hidden (the lobby phase).
//
// It needs an X display: with DISPLAY unset it starts its own Xvfb (1920 x 1080). Run it
// inside a network namespace, as the game window's program binds no socket but the rest of
// the house's programs do:  unshare -n build/bench/present_bench
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>

#include "app/game/game_form.h"
#include "engine/picture/draw_surface.h"
#include "engine/display/present_geometry.h"
#include "platform/qt/qt_presenter.h"
#include "tests/xvfb_server.h"

using namespace quellrun;

namespace {

constexpr int kFrameW = 1280, kFrameH = 1024;

// A frame like the game's: a wall tile pattern with a trail, on black.
struct TFrame {
  TDirectDraw device{PixelFormat565, std::size_t{64} << 20};
  TDirectDrawSurface surface{&device};
  TFrame() {
    surface.SetSystemMemory(true);
    surface.CreateSized(kFrameW, kFrameH);
    std::mt19937 rng(11);
    for (int ty = 0; ty < kFrameH / 32; ++ty)
      for (int tx = 0; tx < kFrameW / 32; ++tx)
        if (rng() % 3 == 0) surface.FillRect(Bounds(tx * 32 + 2, ty * 32 + 2, 28, 28), rng() & 0xFFFF);
  }
};

TFrame& Frame() {
  static TFrame f;
  return f;
}

void Pump() {
  QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Bytes each present moves, counted by path: reads of the frame, writes of the window's
// back buffer, and the copy to the screen.
void CountBytes(benchmark::State& state, double bytes) {
  state.counters["MB_per_present"] = bytes / 1e6;
}

// ---- ours -----------------------------------------------------------------------------

void BM_Present_Ours(benchmark::State& state) {
  const bool raster = state.range(0) != 0;
  const int w = static_cast<int>(state.range(1)), h = static_cast<int>(state.range(2));
  QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
  window.setGeometry(0, 0, w, h);
  TQtPresenter presenter(&window, nullptr, TQtPresenter::TOptions{true, raster ? TQtPresenter::TPath::Raster : TQtPresenter::TPath::OpenGL});
  window.show();
  presenter.CreateDevice(true);
  presenter.SetCooperativeLevel(TCooperativeLevel{true, false, true});
  presenter.SetDisplayMode(TDisplayMode{kFrameW, kFrameH, 16});
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 1000) Pump();
  if (presenter.UsesOpenGL() == raster) {
    state.SkipWithError(raster ? "raster asked for, OpenGL made" : "no OpenGL context here");
    return;
  }
  const TRect dest = Bounds(0, 0, kFrameW, kFrameH);
  const double cpu0 = CpuSeconds();
  for (auto _ : state) presenter.Present(Frame().surface, dest);
  state.counters["cpu_ms_per_present"] = (CpuSeconds() - cpu0) * 1e3 / static_cast<double>(state.iterations());
  const TRect fit = AspectFitRect(w, h, kFrameW, kFrameH);
  const double frame = 2.0 * kFrameW * kFrameH, target = 4.0 * fit.Width() * fit.Height(), screen = 4.0 * w * h;
  // OpenGL: the texture upload, the quad and the bars written, the swap's copy of the window.
  // Raster: the frame read, the scaled picture written, copied into the window, then flushed.
  CountBytes(state, raster ? frame + 3 * target : frame + screen + screen);
  state.SetLabel(raster ? "raster" : "OpenGL");
}

// ---- SDL2 -----------------------------------------------------------------------------

void BM_Present_SDL2(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  SDL_Window* window = SDL_CreateWindow("present", 0, 0, w, h, SDL_WINDOW_BORDERLESS | SDL_WINDOW_SHOWN);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
  SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING,
                                                      kFrameW, kFrameH)
                                  : nullptr;
  if (texture == nullptr) {
    state.SkipWithError(SDL_GetError());
  } else {
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    SDL_RenderSetLogicalSize(renderer, kFrameW, kFrameH);
    for (int i = 0; i < 30; ++i) {
      SDL_PumpEvents();
      SDL_Delay(10);
    }
    const TDirectDrawSurface& frame = Frame().surface;
    const double cpu0 = CpuSeconds();
    for (auto _ : state) {
      SDL_UpdateTexture(texture, nullptr, frame.ScanLine(0), frame.Pitch());
      SDL_RenderClear(renderer);
      SDL_RenderCopy(renderer, texture, nullptr, nullptr);
      SDL_RenderPresent(renderer);
    }
    state.counters["cpu_ms_per_present"] = (CpuSeconds() - cpu0) * 1e3 / static_cast<double>(state.iterations());
    const TRect fit = AspectFitRect(w, h, kFrameW, kFrameH);
    // The texture upload, the whole window cleared, the quad, the swap's copy.
    CountBytes(state, 2.0 * kFrameW * kFrameH + 4.0 * w * h + 4.0 * fit.Width() * fit.Height() + 4.0 * w * h);
    state.SetLabel(info.name);
  }
  if (texture) SDL_DestroyTexture(texture);
  if (renderer) SDL_DestroyRenderer(renderer);
  if (window) SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// ---- the frame loop -------------------------------------------------------------------

// Runs the Qt event loop for `seconds` and answers (ticks per second, CPU percent of one core).
std::pair<double, double> RunLoop(TGameForm& game, double seconds) {
  long ticks = 0;
  auto inner = game.Game().DXTimer1.OnTimer;
  game.Game().DXTimer1.OnTimer = [&](TCustomDXTimer& t, int lag) {
    ++ticks;
    inner(t, lag);
  };
  QElapsedTimer wall;
  const double cpu0 = CpuSeconds();
  wall.start();
  QTimer::singleShot(static_cast<int>(seconds * 1000), qApp, [] { QCoreApplication::exit(0); });
  QCoreApplication::exec();
  const double elapsed = static_cast<double>(wall.nsecsElapsed()) / 1e9;
  game.Game().DXTimer1.OnTimer = inner;
  return {static_cast<double>(ticks) / elapsed, 100.0 * (CpuSeconds() - cpu0) / elapsed};
}

void BM_FrameLoop_1000Sprites(benchmark::State& state) {
  const bool raster = state.range(0) != 0;
  QWidget lobby;  // stands for the lobby: the game covers its screen
  TGameForm game(&lobby, {}, TQtPresenter::TOptions{false, raster ? TQtPresenter::TPath::Raster : TQtPresenter::TPath::OpenGL});
  game.show();
  for (int i = 0; i < 50; ++i) Pump();
  TGameWindow& w = game.Game();
  std::mt19937 rng(3);
  TPictureCollectionItem& line = w.Main.Items().FindByName("Line2");
  TPictureCollectionItem& wall = w.Wall.Items().FindByName("6");
  for (int i = 0; i < 1000; ++i) {
    auto& s = TSprite::Create<TImageSprite>(w.DxSprite.SpriteRoot());
    s.ImageItem = i % 2 == 0 ? &line : &wall;
    s.Width = s.ImageItem->EffectiveWidth();
    s.Height = s.ImageItem->EffectiveHeight();
    s.FrameCount = s.ImageItem->NumPatterns();
    s.FrameLoop = true;
    s.FrameStep = 0.003;
    s.X = static_cast<double>(rng() % (kFrameW - 32));
    s.Y = static_cast<double>(rng() % (kFrameH - 32));
  }
  for (auto _ : state) {
    const auto [rate, cpu] = RunLoop(game, 10.0);
    state.counters["ticks_per_s"] = rate;
    state.counters["cpu_percent"] = cpu;
  }
  state.SetLabel(game.Presenter().UsesOpenGL() ? "OpenGL" : "raster");
}

void BM_FrameTimer_HiddenWindow(benchmark::State& state) {
  QWidget lobby;
  lobby.show();
  TGameForm game(&lobby);
  for (auto _ : state) {
    const auto [rate, cpu] = RunLoop(game, 10.0);
    state.counters["ticks_per_s"] = rate;
    state.counters["cpu_percent"] = cpu;
  }
}

}  // namespace

BENCHMARK(BM_Present_Ours)
    ->ArgNames({"raster", "w", "h"})
    ->Args({0, 1280, 1024})
    ->Args({1, 1280, 1024})
    ->Args({0, 1920, 1080})
    ->Args({1, 1920, 1080})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK(BM_Present_SDL2)
    ->ArgNames({"w", "h"})
    ->Args({1280, 1024})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK(BM_FrameLoop_1000Sprites)->ArgName("raster")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_FrameTimer_HiddenWindow)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
  std::optional<quellrun::testing::TXvfb> xvfb;
  if (std::getenv("DISPLAY") == nullptr) {
    xvfb.emplace(std::vector<std::string>{"1920x1080x24"});
    if (!xvfb->Ok()) return 1;
    setenv("DISPLAY", xvfb->Display().c_str(), 1);
  }
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
