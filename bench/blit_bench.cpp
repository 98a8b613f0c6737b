// SPDX-License-Identifier: GPL-3.0-or-later
// blit_bench.cpp -- our software blits side by side with SDL2's software blitter (and SDL2_gfx's
// rotozoom) on the same 16-bit 5-6-5 surfaces and the game's own pictures, plus a whole frame
// against the memory floor (memset + memcpy of one frame).
#include <SDL2/SDL.h>
#include <SDL2/SDL2_rotozoom.h>
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "assets/embedded_assets.h"
#include "engine/picture/dib.h"
#include "engine/picture/draw_surface.h"

using namespace quellrun;

namespace {

// 1280 / 32 gives 40 tile columns and 1024 / 32 gives 32 tile rows, so the tile grid built in
// TWorld has 1280 cells.
constexpr int kScreenW = 1280;
constexpr int kScreenH = 1024;

// Finds the embedded asset "pictures/<name>.picdata" and reads it into a fresh TDIB, which is
// returned by value.
TDIB LoadPicture(const std::string& name) {
  TDIB d;
  d.ReadPictureData(assets::Find("pictures/" + name + ".picdata"));
  return d;
}

// One picture on our surface and the same pixels on an SDL surface, both keyed alike.
struct TPair {
  // Ours is owned here, but Sdl is a raw pointer that only TWorld's destructor frees; Key is the
  // 16-bit pixel value from MatchColor, and both surfaces key on it.
  std::unique_ptr<TDirectDrawSurface> Ours;
  SDL_Surface* Sdl = nullptr;
  uint32_t Key = 0;
};

struct TWorld {
  // Device must stay declared before Back, because Back is built with &Device and members are
  // constructed in declaration order.
  TDirectDraw Device{PixelFormat565, std::size_t{256} << 20};
  TDirectDrawSurface Back{&Device};
  SDL_Surface* SdlBack = nullptr;
  TPair Wall, Line, Boom, Gero;
  std::vector<TRect> TilePlaces, TrailPlaces;

  TWorld() {
    // Back and SdlBack are both 1280 x 1024 in 5-6-5 format, so the two blitters write the same
    // number of bytes per pixel.
    Back.CreateSized(kScreenW, kScreenH);
    SdlBack = SDL_CreateRGBSurfaceWithFormat(0, kScreenW, kScreenH, 16, SDL_PIXELFORMAT_RGB565);
    Wall = Make(LoadPicture("Wall/6"), TRect{0, 0, 32, 32}, MakeColor(255, 0, 255));
    Line = Make(LoadPicture("Main/Line3"), TRect{0, 0, 16, 8}, MakeColor(57, 0, 84));
    Boom = Make(LoadPicture("Main/Boom"), TRect{555, 0, 1110, 104}, 0);  // the second tile
    Gero = Make(LoadPicture("Main/Gero1"), TRect{0, 0, 40, 38}, 0);
    // About 1,000 of the 40 x 32 tile places, and 500 trail places, fixed by a seed.
    std::mt19937 rng(7);
    // Each of the 40 x 32 cells is kept when rng() % 1280 < 1000, a chance of 1000/1280 (about
    // 78%); trail corners are drawn below 1272 and 1016, so every 8 x 8 trail rectangle stays on
    // screen.
    for (int ty = 0; ty < kScreenH / 32; ++ty)
      for (int tx = 0; tx < kScreenW / 32; ++tx)
        if (rng() % 1280 < 1000) TilePlaces.push_back(Bounds(tx * 32, ty * 32, 32, 32));
    for (int i = 0; i < 500; ++i)
      TrailPlaces.push_back(Bounds(static_cast<int>(rng() % (kScreenW - 8)), static_cast<int>(rng() % (kScreenH - 8)), 8, 8));
  }
  // World() holds the only TWorld as a function-local static, so this runs at program exit; the
  // TDirectDrawSurface objects go with their unique_ptrs.
  ~TWorld() {
    for (TPair* p : {&Wall, &Line, &Boom, &Gero}) SDL_FreeSurface(p->Sdl);
    SDL_FreeSurface(SdlBack);
  }

  // Copies our surface's rows into a new SDL surface of the same format, one row of Width() * 2
  // bytes at a time, stepping by SDL's pitch, which may exceed the row width. The surface is
  // locked only around the copy. A transparent colour of 0 makes black the key.
  TPair Make(const TDIB& pic, const TRect& r, TColor transparent) {
    TPair p;
    p.Ours = std::make_unique<TDirectDrawSurface>(&Device);
    p.Ours->LoadFromPicture(pic, r);
    p.Key = p.Ours->MatchColor(transparent);
    p.Ours->SetKeyColor(p.Key);
    p.Sdl = SDL_CreateRGBSurfaceWithFormat(0, r.Width(), r.Height(), 16, SDL_PIXELFORMAT_RGB565);
    SDL_LockSurface(p.Sdl);
    for (int y = 0; y < r.Height(); ++y)
      std::memcpy(static_cast<uint8_t*>(p.Sdl->pixels) + y * p.Sdl->pitch, p.Ours->ScanLine(y),
                  static_cast<std::size_t>(r.Width()) * 2);
    SDL_UnlockSurface(p.Sdl);
    SDL_SetColorKey(p.Sdl, SDL_TRUE, p.Key);
    return p;
  }
};

// Built on first use and shared by every benchmark, so settings such as RLE left by one benchmark
// carry into the next.
TWorld& World() {
  static TWorld w;
  return w;
}

// Destinations cycling over the screen so that no single spot stays cache-hot.
TRect Place(int i, int w, int h) {
  // The multipliers walk the destination across the screen, and the modulus keeps the rectangle
  // inside it; for i = 10 and a 32 x 32 blit, x = 1970 % 1248 = 722 and y = 1310 % 992 = 318.
  const int x = (i * 197) % (kScreenW - w);
  const int y = (i * 131) % (kScreenH - h);
  return Bounds(x, y, w, h);
}

// ---- keyed patterns ---------------------------------------------------------------------

void OursPattern(benchmark::State& state, TPair TWorld::*which, TRect src) {
  TWorld& w = World();
  // The pointer to member picks which of the four pairs to blit from.
  TPair& p = w.*which;
  int i = 0;
  for (auto _ : state) {
    w.Back.BlitRect(Place(i++, src.Width(), src.Height()), src, p.Ours.get(), true);
    // ClobberMemory keeps each iteration's writes to Back from being dropped, and each iteration
    // counts as one item.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

void SdlPattern(benchmark::State& state, TPair TWorld::*which, TRect src, bool rle) {
  TWorld& w = World();
  TPair& p = w.*which;
  // RLE and the key are set again on every run, because the shared surface keeps whatever the
  // previous benchmark set.
  SDL_SetSurfaceRLE(p.Sdl, rle ? 1 : 0);
  SDL_SetColorKey(p.Sdl, SDL_TRUE, p.Key);
  SDL_Rect s{src.Left, src.Top, src.Width(), src.Height()};
  int i = 0;
  for (auto _ : state) {
    const TRect d = Place(i++, src.Width(), src.Height());
    SDL_Rect dr{d.Left, d.Top, d.Width(), d.Height()};
    SDL_BlitSurface(p.Sdl, &s, w.SdlBack, &dr);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

// TRect holds edges, not sizes: kBoom runs from x 111 to 222, a 111-wide frame, matching SDL's
// {111, 0, 111, 104} in SdlFrame.
const TRect kTile{0, 0, 32, 32}, kTrail{0, 0, 8, 8}, kBoom{111, 0, 222, 104};

// Each picture is timed three ways: our blitter, SDL with RLE off and SDL with RLE on.
void BM_Tile32_Ours(benchmark::State& s) { OursPattern(s, &TWorld::Wall, kTile); }
void BM_Tile32_SdlRleOff(benchmark::State& s) { SdlPattern(s, &TWorld::Wall, kTile, false); }
void BM_Tile32_SdlRleOn(benchmark::State& s) { SdlPattern(s, &TWorld::Wall, kTile, true); }
void BM_Trail8_Ours(benchmark::State& s) { OursPattern(s, &TWorld::Line, kTrail); }
void BM_Trail8_SdlRleOff(benchmark::State& s) { SdlPattern(s, &TWorld::Line, kTrail, false); }
void BM_Trail8_SdlRleOn(benchmark::State& s) { SdlPattern(s, &TWorld::Line, kTrail, true); }
void BM_Boom111_Ours(benchmark::State& s) { OursPattern(s, &TWorld::Boom, kBoom); }
void BM_Boom111_SdlRleOff(benchmark::State& s) { SdlPattern(s, &TWorld::Boom, kBoom, false); }
void BM_Boom111_SdlRleOn(benchmark::State& s) { SdlPattern(s, &TWorld::Boom, kBoom, true); }
BENCHMARK(BM_Tile32_Ours);
BENCHMARK(BM_Tile32_SdlRleOff);
BENCHMARK(BM_Tile32_SdlRleOn);
BENCHMARK(BM_Trail8_Ours);
BENCHMARK(BM_Trail8_SdlRleOff);
BENCHMARK(BM_Trail8_SdlRleOn);
BENCHMARK(BM_Boom111_Ours);
BENCHMARK(BM_Boom111_SdlRleOff);
BENCHMARK(BM_Boom111_SdlRleOn);

// ---- the rotated vehicle, 64 angles -------------------------------------------------------

void BM_Rotated40x38_Ours(benchmark::State& state) {
  TWorld& w = World();
  int i = 0;
  for (auto _ : state) {
    const TRect d = Place(i, 60, 60);
    // (i * 4) & 255 steps through 64 of 256 angle units; for i = 70 it is 280 & 255 = 24. The
    // vehicle turns about the centre of a 60 x 60 place.
    w.Back.BlitRotated(d.Left + 30, d.Top + 30, 40, 38, TRect{0, 0, 40, 38}, *w.Gero.Ours, 0.5, 0.5, (i * 4) & 255, true);
    ++i;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

// SDL2_gfx rotates 32-bit or 8-bit surfaces only: the 16-bit source is turned into a new
// 32-bit surface each call, which is then blitted (with its alpha) onto the 16-bit screen.
void BM_Rotated40x38_SdlGfx(benchmark::State& state) {
  TWorld& w = World();
  int i = 0;
  for (auto _ : state) {
    // Turns the same 256-step angle into negated degrees; for i = 70 that is -(24 * 360 / 256) =
    // -33.75.
    const double degrees = -((i * 4) & 255) * 360.0 / 256.0;
    SDL_Surface* r = rotozoomSurface(w.Gero.Sdl, degrees, 1.0, SMOOTHING_OFF);
    const TRect d = Place(i, 60, 60);
    // The rotated surface's size changes with the angle, so half of it is subtracted to centre it
    // on the same point as our rotated blit.
    SDL_Rect dr{d.Left + 30 - r->w / 2, d.Top + 30 - r->h / 2, r->w, r->h};
    SDL_BlitSurface(r, nullptr, w.SdlBack, &dr);
    SDL_FreeSurface(r);
    ++i;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Rotated40x38_Ours);
BENCHMARK(BM_Rotated40x38_SdlGfx);

// ---- fill -----------------------------------------------------------------------------------

void BM_Fill1280x1024_Ours(benchmark::State& state) {
  TWorld& w = World();
  for (auto _ : state) {
    w.Back.FillSolid(0);
    benchmark::ClobberMemory();
  }
  // Each iteration clears 1280 * 1024 * 2 = 2,621,440 bytes.
  state.SetBytesProcessed(state.iterations() * kScreenW * kScreenH * 2);
}
void BM_Fill1280x1024_Sdl(benchmark::State& state) {
  TWorld& w = World();
  for (auto _ : state) {
    SDL_FillRect(w.SdlBack, nullptr, 0);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kScreenW * kScreenH * 2);
}
BENCHMARK(BM_Fill1280x1024_Ours);
BENCHMARK(BM_Fill1280x1024_Sdl);

// ---- a whole frame --------------------------------------------------------------------------

void BM_Frame_Ours(benchmark::State& state) {
  TWorld& w = World();
  int i = 0;
  for (auto _ : state) {
    w.Back.FillSolid(0);
    // One frame in draw order: clear, about 1,000 tiles, 500 trails, the vehicle at the screen
    // centre, then one explosion frame on top.
    for (const TRect& r : w.TilePlaces) w.Back.BlitRect(r, kTile, w.Wall.Ours.get(), true);
    for (std::size_t k = 0; k < w.TrailPlaces.size(); ++k)
      w.Back.BlitRect(w.TrailPlaces[k], (k & 1) ? TRect{8, 0, 16, 8} : kTrail, w.Line.Ours.get(), true);
    w.Back.BlitRotated(640, 512, 40, 38, TRect{0, 0, 40, 38}, *w.Gero.Ours, 0.5, 0.5, (i * 4) & 255, true);
    w.Back.BlitRect(Bounds(700, 400, 111, 104), kBoom, w.Boom.Ours.get(), true);
    ++i;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

void SdlFrame(benchmark::State& state, bool rle) {
  TWorld& w = World();
  // Gero is left out, since it is only a rotozoom source and is never blitted with a key.
  for (TPair* p : {&w.Wall, &w.Line, &w.Boom}) {
    SDL_SetSurfaceRLE(p->Sdl, rle ? 1 : 0);
    SDL_SetColorKey(p->Sdl, SDL_TRUE, p->Key);
  }
  const SDL_Rect tile{0, 0, 32, 32}, trail0{0, 0, 8, 8}, trail1{8, 0, 8, 8}, boom{111, 0, 111, 104};
  int i = 0;
  for (auto _ : state) {
    SDL_FillRect(w.SdlBack, nullptr, 0);
    for (const TRect& r : w.TilePlaces) {
      SDL_Rect d{r.Left, r.Top, 32, 32};
      SDL_BlitSurface(w.Wall.Sdl, &tile, w.SdlBack, &d);
    }
    for (std::size_t k = 0; k < w.TrailPlaces.size(); ++k) {
      SDL_Rect d{w.TrailPlaces[k].Left, w.TrailPlaces[k].Top, 8, 8};
      SDL_BlitSurface(w.Line.Sdl, (k & 1) ? &trail1 : &trail0, w.SdlBack, &d);
    }
    // A new 32-bit surface is made and freed every frame, so its allocation counts toward SDL's
    // frame time.
    SDL_Surface* r = rotozoomSurface(w.Gero.Sdl, -((i * 4) & 255) * 360.0 / 256.0, 1.0, SMOOTHING_OFF);
    SDL_Rect vd{640 - r->w / 2, 512 - r->h / 2, r->w, r->h};
    SDL_BlitSurface(r, nullptr, w.SdlBack, &vd);
    SDL_FreeSurface(r);
    SDL_Rect bd{700, 400, 111, 104};
    SDL_BlitSurface(w.Boom.Sdl, &boom, w.SdlBack, &bd);
    ++i;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
void BM_Frame_SdlRleOff(benchmark::State& s) { SdlFrame(s, false); }
void BM_Frame_SdlRleOn(benchmark::State& s) { SdlFrame(s, true); }

// The memory floor: clearing one frame and copying it once.
void BM_Frame_MemoryFloor(benchmark::State& state) {
  // Each buffer holds one 5-6-5 frame of 1280 * 1024 pixels (2.5 MiB); DoNotOptimize on b keeps
  // the copy from being elided.
  std::vector<uint16_t> a(static_cast<std::size_t>(kScreenW) * kScreenH), b(a.size());
  for (auto _ : state) {
    std::memset(a.data(), 0, a.size() * 2);
    std::memcpy(b.data(), a.data(), a.size() * 2);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Frame_Ours);
BENCHMARK(BM_Frame_SdlRleOff);
BENCHMARK(BM_Frame_SdlRleOn);
BENCHMARK(BM_Frame_MemoryFloor);

}  // namespace

// Supplies main, which runs every registered benchmark.
BENCHMARK_MAIN();
