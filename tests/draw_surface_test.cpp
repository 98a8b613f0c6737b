// SPDX-License-Identifier: GPL-3.0-or-later
// draw_surface_test.cpp -- surfaces on the software device: creation and the video-memory
// fallback, colour conversion, keyed/scaled/clipped copies, the rotated draw, locks, loss.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <random>

#include "engine/picture/draw_surface.h"

using namespace quellrun;

namespace {

// Fills a surface through a lock with f(x, y).
void Paint(TDirectDrawSurface& s, const std::function<uint32_t(int, int)>& f) {
  TLockDescription d;
  // ASSERT_TRUE in a void helper returns only from Paint. The calling test keeps running, with the
  // surface left unpainted.
  ASSERT_TRUE(s.LockPixels(d));
  const int bpp = d.Format.BytesPerPixel();
  for (int y = 0; y < d.Height; ++y)
    for (int x = 0; x < d.Width; ++x) {
      const uint32_t v = f(x, y);
      // Writes the low bpp bytes of v, lowest first, at offset y * Pitch + x * bpp. 16-bit formats
      // take two bytes and packed 24-bit formats take three.
      for (int k = 0; k < bpp; ++k) d.Bits[y * d.Pitch + x * bpp + k] = static_cast<uint8_t>(v >> (8 * k));
    }
  s.UnlockPixels();
}

// FNV-1a of a surface's pixels, row by row (padding left out).
uint64_t Hash(const TDirectDrawSurface& s) {
  uint64_t h = 1469598103934665603ull;
  // n counts only the visible bytes of a row. Pitch padding never enters the hash, so surfaces of
  // different pitch with the same pixels hash alike.
  const int n = s.Width() * s.PixelFormat().BytesPerPixel();
  for (int y = 0; y < s.Height(); ++y) {
    const uint8_t* row = s.ScanLine(y);
    // The FNV-1a step: xor the byte in, then multiply by the 64-bit prime, starting from the
    // offset basis set above.
    for (int i = 0; i < n; ++i) h = (h ^ row[i]) * 1099511628211ull;
  }
  return h;
}

// The vehicle-sized test source: every pixel distinct and never 0 (the key).
uint32_t SourcePixel(int x, int y) { return static_cast<uint32_t>(y * 40 + x + 1); }

// Differs from every SourcePixel value, which stays at or below 37 * 40 + 39 + 1 = 1520, and from
// the key 0. Untouched pixels can therefore be told from drawn ones.
constexpr uint32_t kBackground = 0xAAAA;

}  // namespace

TEST(Surface, CreateSizedRules) {
  TDirectDraw dd(PixelFormat565);
  TDirectDrawSurface s(&dd);
  // A zero or negative dimension leaves the surface empty with both sizes reported as 0; it does
  // not throw.
  s.CreateSized(0, 10);
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_EQ(s.Width(), 0);
  EXPECT_EQ(s.Height(), 0);
  s.CreateSized(7, 3);
  EXPECT_EQ(s.Width(), 7);
  EXPECT_EQ(s.Height(), 3);
  // At two bytes per 565 pixel a 7-wide row needs at least 14 bytes; the pitch may be padded
  // beyond that.
  EXPECT_GE(s.Pitch(), 14);
  EXPECT_EQ(s.KeyColor(), 0u);
  EXPECT_FALSE(s.SystemMemory());
  // Video memory is charged as pitch times height, and this surface is the device's only one.
  EXPECT_EQ(dd.VideoMemoryUsed(), static_cast<std::size_t>(s.Pitch() * 3));
  s.CreateSized(-1, 5);  // re-creating drops the old pixels and their budget
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_EQ(dd.VideoMemoryUsed(), 0u);
}

TEST(Surface, VideoMemoryBudgetFallsBackToSystemMemory) {
  // The budget is exactly one 64x64 surface at two bytes per pixel, 8192 bytes, so the second
  // surface no longer fits in video memory.
  TDirectDraw dd(PixelFormat565, 64 * 64 * 2);
  TDirectDrawSurface a(&dd), b(&dd), c(&dd);
  a.CreateSized(64, 64);
  EXPECT_FALSE(a.SystemMemory());
  b.CreateSized(64, 64);  // the budget is spent: system memory
  EXPECT_TRUE(b.SystemMemory());
  EXPECT_EQ(b.Width(), 64);
  // With the video budget spent and system memory marked exhausted, creation throws and c stays
  // empty.
  dd.SetSystemMemoryExhausted(true);
  try {
    c.CreateSized(8, 8);
    FAIL() << "no error";
  } catch (const EDirectDrawSurfaceError& e) {
    EXPECT_STREQ(e.what(), "Surface cannot be made");
  }
  EXPECT_TRUE(c.IsEmpty());
  // Re-creating a at 0x0 hands its 8192 bytes back to the budget, so the 8x8 surface c fits in
  // video memory again.
  a.CreateSized(0, 0);  // budget given back: video memory again
  dd.SetSystemMemoryExhausted(false);
  c.CreateSized(8, 8);
  EXPECT_FALSE(c.SystemMemory());
}

TEST(Surface, MatchColorKeepsPixelZeroAndAgreesWithLoadedPictures) {
  // For each format, MatchColor must give the same pixel that loading a 24-bit picture of that
  // colour stores. It must also leave pixel (0, 0) alone, which holds a nonzero value sized to the
  // format.
  for (TPixelFormat f : {PixelFormat565, PixelFormat555, PixelFormat888, PixelFormat888Packed}) {
    TDirectDraw dd(f);
    TDirectDrawSurface s(&dd);
    s.CreateSized(4, 4);
    s.WritePixel(0, 0, f.BitCount == 16 ? 0x3456u : 0x123456u);
    const uint32_t before = s.ReadPixel(0, 0);
    const TColor colours[] = {MakeColor(255, 0, 0), MakeColor(6, 24, 110), MakeColor(7, 24, 110),
                              MakeColor(209, 179, 151), MakeColor(255, 0, 255), 0};
    TDIB pic;
    pic.SetSize(6, 1, 24);
    for (int i = 0; i < 6; ++i)
      pic.SetPixel(i, 0, static_cast<uint32_t>(ColorBlue(colours[i]) | (ColorGreen(colours[i]) << 8) |
                                               (ColorRed(colours[i]) << 16)));
    TDirectDrawSurface loaded(&dd);
    loaded.LoadFromPicture(pic, TRect{0, 0, 6, 1});
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(s.MatchColor(colours[i]), loaded.ReadPixel(i, 0)) << f.BitCount << " colour " << i;
      EXPECT_EQ(s.ReadPixel(0, 0), before);
    }
  }
  TDirectDraw dd(PixelFormat565);
  TDirectDrawSurface s(&dd);
  // An empty surface matches every colour to 0.
  EXPECT_EQ(s.MatchColor(MakeColor(255, 255, 255)), 0u);  // empty surface
  s.CreateSized(1, 1);
  // Full red in 5-6-5 fills the top five bits only: 31 << 11 = 0xF800.
  EXPECT_EQ(s.MatchColor(MakeColor(255, 0, 0)), 0xF800u);
  // The two colours differ only in the lowest bit of red, which a 5-bit red channel cannot keep.
  EXPECT_EQ(s.MatchColor(MakeColor(6, 24, 110)), s.MatchColor(MakeColor(7, 24, 110)));  // 16-bit collision
  EXPECT_EQ(s.MatchColor(static_cast<TColor>(0x80000000u | 5)), 0xFFFFu);  // system colour: window (white)
}

TEST(Surface, BlitRectClipsToTheDestination) {
  TDirectDraw dd(PixelFormat565);
  TDirectDrawSurface src(&dd), dst(&dd);
  src.CreateSized(40, 38);
  Paint(src, SourcePixel);
  dst.CreateSized(100, 100);
  dst.FillSolid(kBackground);
  // The destination starts at (-10, -10), so ten rows and columns fall off the surface. The source
  // is cut by the same amount: dst (0, 0) shows source (10, 10), and only a 30x28 block lands.
  EXPECT_TRUE(dst.BlitRect(TRect{-10, -10, 30, 28}, TRect{0, 0, 40, 38}, &src, true));
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) {
      const uint32_t want = (x < 30 && y < 28) ? SourcePixel(x + 10, y + 10) : kBackground;
      ASSERT_EQ(dst.ReadPixel(x, y), want) << x << "," << y;
    }
  EXPECT_TRUE(dst.HasCachedClipRegion());
}

TEST(Surface, KeyedCopyLeavesTheBackgroundAlone) {
  TDirectDraw dd(PixelFormat565);
  TDirectDrawSurface src(&dd), dst(&dd);
  src.CreateSized(8, 8);
  // The key is this surface's own 5-6-5 match for (255, 0, 255). Every source pixel outside the
  // middle 4x4 block is painted with it.
  const uint32_t key = src.MatchColor(MakeColor(255, 0, 255));
  src.SetKeyColor(key);
  Paint(src, [&](int x, int y) { return (x >= 2 && x < 6 && y >= 2 && y < 6) ? 0x07E0u : key; });
  dst.CreateSized(8, 8);
  // The destination gets a distinct pattern, so any key pixel that was wrongly copied over it
  // shows.
  Paint(dst, [](int x, int y) { return static_cast<uint32_t>(x * 8 + y + 100); });
  ASSERT_TRUE(dst.BlitRect(TRect{0, 0, 8, 8}, TRect{0, 0, 8, 8}, &src, true));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool solid = x >= 2 && x < 6 && y >= 2 && y < 6;
      EXPECT_EQ(dst.ReadPixel(x, y), solid ? 0x07E0u : static_cast<uint32_t>(x * 8 + y + 100));
    }
  // Unkeyed: everything copied.
  ASSERT_TRUE(dst.BlitRect(TRect{0, 0, 8, 8}, TRect{0, 0, 8, 8}, &src, false));
  // Without keying, key-coloured pixels are copied like any other, so (0, 0) now holds the key.
  EXPECT_EQ(dst.ReadPixel(0, 0), key);
}

TEST(Surface, BlitRectFailuresAndScaling) {
  TDirectDraw dd(PixelFormat565);
  TDirectDrawSurface src(&dd), dst(&dd), empty(&dd);
  src.CreateSized(4, 2);
  Paint(src, [](int x, int y) { return static_cast<uint32_t>(10 * y + x + 1); });
  dst.CreateSized(8, 4);
  // Each call answers false: there is no source, the destination is zero wide, or the source
  // rectangle reaches column 5 of a 4-wide source.
  EXPECT_FALSE(dst.BlitRect(TRect{0, 0, 4, 2}, TRect{0, 0, 4, 2}, nullptr, false));
  EXPECT_FALSE(dst.BlitRect(TRect{0, 0, 0, 2}, TRect{0, 0, 4, 2}, &src, false));
  EXPECT_FALSE(dst.BlitRect(TRect{0, 0, 4, 2}, TRect{1, 0, 5, 2}, &src, false));  // not within the source
  try {
    // A copy onto an empty surface throws instead of answering false.
    empty.BlitRect(TRect{0, 0, 4, 2}, TRect{0, 0, 4, 2}, &src, false);
    FAIL() << "no error";
  } catch (const EDirectDrawSurfaceError& e) {
    EXPECT_STREQ(e.what(), "IDirectDrawSurface not made");
  }
  // Twice the size: every source pixel becomes a 2 x 2 block.
  ASSERT_TRUE(dst.BlitRect(TRect{0, 0, 8, 4}, TRect{0, 0, 4, 2}, &src, false));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(dst.ReadPixel(x, y), static_cast<uint32_t>(10 * (y / 2) + x / 2 + 1));
  // Half the size: every other pixel.
  TDirectDrawSurface small(&dd);
  small.CreateSized(2, 1);
  // Halving samples the second of each pair: small (0, 0) is source (1, 1) = 12 and small (1, 0)
  // is source (3, 1) = 14.
  ASSERT_TRUE(small.BlitRect(TRect{0, 0, 2, 1}, TRect{0, 0, 4, 2}, &src, false));
  EXPECT_EQ(small.ReadPixel(0, 0), 12u);
  EXPECT_EQ(small.ReadPixel(1, 0), 14u);
  // Overlapping copy within one surface.
  ASSERT_TRUE(dst.BlitRect(TRect{1, 0, 8, 4}, TRect{0, 0, 7, 4}, &dst, false));
  EXPECT_EQ(dst.ReadPixel(1, 0), 1u);
  EXPECT_EQ(dst.ReadPixel(2, 0), 1u);
  EXPECT_EQ(dst.ReadPixel(3, 0), 2u);
}

// The rotated draw at the four right angles, against the mapping the 16.16 stepping gives
// for them: dest (X + dx, Y + dy) shows S(20 + u, 19 + v) with (u, v) the turned offset,
// over the bounding box of the turned corners.
TEST(Surface, RotationAtRightAngles) {
  TDirectDraw dd(PixelFormat565);
  TDirectDrawSurface src(&dd), dst(&dd), ref(&dd);
  src.CreateSized(40, 38);
  Paint(src, SourcePixel);
  dst.CreateSized(120, 120);
  ref.CreateSized(120, 120);
  // With centre (0.5, 0.5) on the 40x38 source, source pixel (20, 19) lands on destination (X, Y).
  const int X = 60, Y = 57;
  struct Case {
    int angle;
    std::function<std::pair<int, int>(int, int)> map;  // (dx, dy) -> source (x, y)
    TRect box;                                          // bounding box, relative to (X, Y)
  } cases[] = {
      {0, [](int dx, int dy) { return std::pair{20 + dx, 19 + dy}; }, TRect{-20, -19, 20, 19}},
      {64, [](int dx, int dy) { return std::pair{20 + dy, 19 - dx}; }, TRect{-19, -20, 19, 20}},
      {128, [](int dx, int dy) { return std::pair{20 - dx, 19 - dy}; }, TRect{-20, -19, 20, 19}},
      {192, [](int dx, int dy) { return std::pair{20 - dy, 19 + dx}; }, TRect{-19, -20, 19, 20}},
  };
  for (const Case& c : cases) {
    dst.FillSolid(kBackground);
    // Full size and the whole source, keyed; SourcePixel is never 0, so keying removes nothing.
    dst.BlitRotated(X, Y, 40, 38, TRect{0, 0, 40, 38}, src, 0.5, 0.5, c.angle, true);
    int drawn = 0;
    for (int py = 0; py < 120; ++py)
      for (int px = 0; px < 120; ++px) {
        const int dx = px - X, dy = py - Y;
        auto [sx, sy] = c.map(dx, dy);
        // A pixel is expected to change only when it lies in the turned box and maps inside the
        // source. Every other pixel must still hold the background.
        const bool inBox = dx >= c.box.Left && dx < c.box.Right && dy >= c.box.Top && dy < c.box.Bottom;
        const bool inSrc = sx >= 0 && sx < 40 && sy >= 0 && sy < 38;
        const uint32_t want = inBox && inSrc ? SourcePixel(sx, sy) : kBackground;
        ASSERT_EQ(dst.ReadPixel(px, py), want) << "angle " << c.angle << " at " << px << "," << py;
        drawn += want != kBackground;
      }
    // At least 39 * 37 pixels must be drawn, so a draw that leaves nearly everything untouched
    // cannot pass by matching the background.
    EXPECT_GE(drawn, 39 * 37) << c.angle;
  }
  // Angle 0 at the source size is the keyed plain copy at (X - cx W, Y - cy H).
  dst.FillSolid(kBackground);
  ref.FillSolid(kBackground);
  dst.BlitRotated(X, Y, 40, 38, TRect{0, 0, 40, 38}, src, 0.5, 0.5, 0, true);
  // The top-left corner is the centre minus half the size: (60 - 20, 57 - 19) = (40, 38).
  ref.BlitRect(Bounds(X - 20, Y - 19, 40, 38), TRect{0, 0, 40, 38}, &src, true);
  EXPECT_EQ(Hash(dst), Hash(ref));
  // Only the low 8 bits of the angle count.
  ref.FillSolid(kBackground);
  // 256 has all low eight bits zero, so it must draw exactly what angle 0 drew.
  ref.BlitRotated(X, Y, 40, 38, TRect{0, 0, 40, 38}, src, 0.5, 0.5, 256, true);
  EXPECT_EQ(Hash(dst), Hash(ref));
}

TEST(Surface, RotationEdgesAndLocks) {
  TDirectDraw dd(PixelFormat565);
  TDirectDrawSurface src(&dd), dst(&dd), empty(&dd);
  src.CreateSized(8, 8);
  Paint(src, [](int, int) { return 7u; });
  dst.CreateSized(16, 16);
  // Hash of the freshly created surface; every refused draw below must leave it unchanged.
  const uint64_t blank = Hash(dst);
  // A zero destination width draws nothing.
  dst.BlitRotated(8, 8, 0, 8, TRect{0, 0, 8, 8}, src, 0.5, 0.5, 10, false);
  dst.BlitRotated(8, 8, 8, 8, TRect{0, 0, 9, 8}, src, 0.5, 0.5, 10, false);  // not within the source
  // An empty source draws nothing.
  dst.BlitRotated(8, 8, 8, 8, TRect{0, 0, 8, 8}, empty, 0.5, 0.5, 10, false);
  dst.BlitRotated(100, 100, 8, 8, TRect{0, 0, 8, 8}, src, 0.5, 0.5, 10, false);  // off the surface
  dst.BlitRotated(8, 8, 8, 8, TRect{0, 0, 8, 8}, dst, 0.5, 0.5, 10, false);     // same surface
  EXPECT_EQ(Hash(dst), blank);
  // A locked source is not drawn, and both locks are released afterwards.
  TLockDescription d;
  ASSERT_TRUE(src.LockPixels(d));
  // While the source is held by the test's lock, the draw is skipped, and the destination's own
  // lock for it must not be left behind.
  dst.BlitRotated(8, 8, 8, 8, TRect{0, 0, 8, 8}, src, 0.5, 0.5, 10, false);
  EXPECT_EQ(Hash(dst), blank);
  EXPECT_FALSE(dst.IsLocked());
  src.UnlockPixels();
  // Once unlocked, the same call draws.
  dst.BlitRotated(8, 8, 8, 8, TRect{0, 0, 8, 8}, src, 0.5, 0.5, 10, false);
  EXPECT_NE(Hash(dst), blank);
  EXPECT_FALSE(dst.IsLocked());
  EXPECT_FALSE(src.IsLocked());
}

// Seeded noise through keyed, scaled and rotated copies, checked by hash (regression guard
// for the dedicated loops; the exact behaviour is pinned by the tests above).
TEST(Surface, NoiseBlitsByHash) {
  std::vector<uint64_t> hashes;
  for (TPixelFormat f : {PixelFormat565, PixelFormat888}) {
    TDirectDraw dd(f);
    TDirectDrawSurface src(&dd), dst(&dd);
    src.CreateSized(61, 47);
    std::mt19937 rng(1234);
    // rng is called once to decide whether a pixel is 0, the key, and a second time for its value
    // only when it is not. The hashes therefore depend on this call order and on the mask to the
    // format's depth.
    Paint(src, [&](int, int) { return static_cast<uint32_t>(rng() % 7 == 0 ? 0 : rng()) & ((f.BitCount == 16) ? 0xFFFF : 0xFFFFFF); });
    dst.CreateSized(200, 150);
    dst.FillSolid(0x1234);
    // Copies clipped on the left, scaled, and running off the bottom-right. Seven rotated draws
    // follow, at angles 0, 37, ... up to 222, with changing positions and sizes.
    dst.BlitRect(TRect{-5, 3, 56, 50}, TRect{0, 0, 61, 47}, &src, true);
    dst.BlitRect(TRect{100, 20, 190, 140}, TRect{3, 2, 60, 40}, &src, true);
    dst.BlitRect(TRect{150, 100, 210, 160}, TRect{0, 0, 61, 47}, &src, false);
    for (int a = 0; a < 256; a += 37) dst.BlitRotated(60 + a / 3, 80, 50 + a / 8, 40, TRect{1, 1, 60, 46}, src, 0.3, 0.6, a, true);
    hashes.push_back(Hash(dst));
  }
  EXPECT_EQ(hashes[0], 0x77461dfa103428fcull) << std::hex << hashes[0];
  EXPECT_EQ(hashes[1], 0x7eabf1eaaf94f8d8ull) << std::hex << hashes[1];
}

TEST(Surface, LocksAndPixelAccess) {
  TDirectDraw dd(PixelFormat888Packed);
  TDirectDrawSurface s(&dd), empty(&dd);
  TLockDescription d;
  // Locking an empty surface fails.
  EXPECT_FALSE(empty.LockPixels(d));
  s.CreateSized(5, 4);
  s.WritePixel(1, 2, 0x112233);
  EXPECT_EQ(s.ReadPixel(1, 2), 0x112233u);
  // Reads outside the surface return 0 rather than failing.
  EXPECT_EQ(s.ReadPixel(5, 0), 0u);
  EXPECT_EQ(s.ReadPixel(-1, 0), 0u);
  s.WritePixel(9, 9, 1);  // outside: nothing
  // Locking rectangle (1, 2)-(3, 4) points Bits at pixel (1, 2), where 0x112233 lies lowest byte
  // first. Width is the rectangle's 2.
  ASSERT_TRUE(s.LockPixels(d, TRect{1, 2, 3, 4}));
  EXPECT_EQ(d.Bits[0], 0x33);  // lowest address lowest
  EXPECT_EQ(d.Bits[2], 0x11);
  EXPECT_EQ(d.Width, 2);
  EXPECT_EQ(d.Format.BitCount, 24);
  TLockDescription again;
  EXPECT_FALSE(s.LockPixels(again));   // one lock at a time
  // ReadPixel takes its own lock, so while the surface is held it fails and reads 0.
  EXPECT_EQ(s.ReadPixel(1, 2), 0u);    // its lock fails too
  s.UnlockPixels();
  // A rectangle reaching x = 6 on a 5-wide surface is refused rather than clipped.
  EXPECT_FALSE(s.LockPixels(again, TRect{3, 3, 6, 4}));  // outside the surface
  EXPECT_TRUE(s.LockPixels(again, TRect{0, 0, 5, 4}));   // the whole surface counts as none
  EXPECT_EQ(again.Bits, s.ScanLine(0));
  s.UnlockPixels();
  dd.SetLocksRefused(true);
  EXPECT_FALSE(s.LockPixels(d));
  // Once the device refuses locks, ReadPixel reads 0 as well.
  EXPECT_EQ(s.ReadPixel(1, 2), 0u);
}

TEST(Surface, FillsAndKeys) {
  TDirectDraw dd(PixelFormat565);
  TDirectDrawSurface s(&dd), empty(&dd);
  // Fill and key calls on an empty surface change nothing; the key stays 0.
  empty.FillSolid(5);
  empty.SetKeyColor(5);
  EXPECT_EQ(empty.KeyColor(), 0u);
  s.CreateSized(3, 3);
  s.FillSolid(0xBEEF);
  EXPECT_EQ(s.ReadPixel(2, 2), 0xBEEFu);
  // The rectangle reaching (9, 9) is clipped to the 3x3 surface, so only (1, 1) through (2, 2)
  // change.
  s.FillRect(TRect{1, 1, 9, 9}, 1);
  EXPECT_EQ(s.ReadPixel(0, 0), 0xBEEFu);
  EXPECT_EQ(s.ReadPixel(2, 2), 1u);
  s.SetKeyColor(0xBEEF);
  TLockDescription d;
  ASSERT_TRUE(s.LockPixels(d));
  // The lock reports the surface's current key.
  EXPECT_EQ(d.ColorKey, 0xBEEFu);
  s.UnlockPixels();
}

TEST(Surface, LossAndRestore) {
  TDirectDraw dd(PixelFormat565);
  TDirectDrawSurface src(&dd), dst(&dd);
  src.CreateSized(4, 4);
  src.FillSolid(9);
  dst.CreateSized(4, 4);
  // LoseSurfaces marks every surface of the device lost. Copies and locks fail, and a lost surface
  // reads as 0.
  dd.LoseSurfaces();
  EXPECT_TRUE(dst.IsLost());
  EXPECT_FALSE(dst.BlitRect(TRect{0, 0, 4, 4}, TRect{0, 0, 4, 4}, &src, false));
  TLockDescription d;
  EXPECT_FALSE(dst.LockPixels(d));
  EXPECT_EQ(src.ReadPixel(0, 0), 0u);
  dd.SetRestoreRefused(true);
  // While restores are refused, the surface stays lost.
  EXPECT_FALSE(dst.RestoreLost());
  dd.SetRestoreRefused(false);
  EXPECT_TRUE(dst.RestoreLost());
  // Each surface is restored on its own; only then does the copy between them succeed.
  EXPECT_TRUE(src.RestoreLost());
  EXPECT_FALSE(dst.IsLost());
  EXPECT_TRUE(dst.BlitRect(TRect{0, 0, 4, 4}, TRect{0, 0, 4, 4}, &src, false));
  TDirectDrawSurface empty(&dd);
  // An empty surface has nothing to restore.
  EXPECT_FALSE(empty.RestoreLost());
}

TEST(Surface, DestroyingTheDeviceFreesItsSurfaces) {
  auto dd = std::make_unique<TDirectDraw>(PixelFormat565);
  TDirectDrawSurface a(dd.get());
  auto b = std::make_unique<TDirectDrawSurface>(dd.get());
  a.CreateSized(16, 16);
  b->CreateSized(16, 16);
  b.reset();  // a surface freed first leaves the device's list
  EXPECT_EQ(dd->Surfaces().size(), 1u);
  // Destroying the device empties the surfaces still alive and detaches them. Reads then give 0,
  // and re-creating throws because there is no device.
  dd.reset();
  EXPECT_TRUE(a.IsEmpty());
  EXPECT_EQ(a.DDraw(), nullptr);
  EXPECT_EQ(a.ReadPixel(0, 0), 0u);
  EXPECT_THROW(a.CreateSized(2, 2), EDirectDrawSurfaceError);
}

// Picture pixels of every bit count land on a 32-bit surface as their colour, stated here:
// palette entry 1 is (10, 20, 30); 16-bit channels are widened to the nearest 8-bit value
// (16 of 31 is 132 and 32 of 63 is 130, where cutting off would give 131 and 129).
TEST(Surface, PictureLoadingConvertsEveryBitCount) {
  TDirectDraw dd(PixelFormat888);
  const struct {
    int bitCount;
    uint32_t raw;       // the picture's pixel
    uint32_t expected;  // the surface's pixel: 0xRRGGBB
    // The layout only matters for the 16-bit cases; the others keep the default.
    TPixelLayout layout = Layout888;
  } cases[] = {
      {1, 1, 0x0A141E},
      {4, 1, 0x0A141E},
      {8, 1, 0x0A141E},
      {16, (1u << 10) | (2u << 5) | 3u, 0x081019, Layout555},     // 1, 2, 3 of 31
      {16, (16u << 10) | (31u << 5) | 0u, 0x84FF00, Layout555},   // 16, 31, 0 of 31
      {16, (16u << 11) | (32u << 5) | 16u, 0x848284, Layout565},  // 16 of 31, 32 of 63, 16 of 31
      {24, 0x0A141E, 0x0A141E},
      {32, 0x0A141E, 0x0A141E},
  };
  for (const auto& c : cases) {
    TDIB pic;
    // Only pixel (2, 1) gets the raw value. Loading rectangle (1, 1)-(3, 2) gives a 2x1 surface
    // whose pixel (1, 0) is picture pixel (2, 1).
    pic.SetSize(3, 2, c.bitCount, c.layout);
    TPalette pal{};
    // Entry fields run blue, green, red, so this is red 10, green 20, blue 30: 0x0A141E. The 1-,
    // 4- and 8-bit cases pick it with raw value 1.
    pal[1] = TRGBQuad{30, 20, 10, 0};
    pic.SetPalette(pal);
    pic.SetPixel(2, 1, c.raw);
    TDirectDrawSurface s(&dd);
    s.LoadFromPicture(pic, TRect{1, 1, 3, 2});
    ASSERT_EQ(s.Width(), 2);
    ASSERT_EQ(s.Height(), 1);
    EXPECT_EQ(s.ReadPixel(1, 0), c.expected) << c.bitCount << " " << std::hex << c.raw;
    EXPECT_EQ(s.ReadPixel(0, 0), 0u) << c.bitCount;  // pixel (1, 1): palette entry 0, black
  }
}

// Keyed copies remember where a source's drawn pixels are; every change to the source's
// pixels or key must be seen by the next copy.
TEST(Surface, KeyedCopiesFollowChangesToTheSource) {
  TDirectDraw dd(PixelFormat565);
  TDirectDrawSurface src(&dd), other(&dd), dst(&dd);
  src.CreateSized(8, 2);
  Paint(src, [](int x, int) { return x < 4 ? 0u : 0x1111u; });
  dst.CreateSized(8, 2);
  // Each copy refills dst first, so any pixel still at kBackground was keyed out in that copy.
  auto copy = [&] {
    dst.FillSolid(kBackground);
    ASSERT_TRUE(dst.BlitRect(TRect{0, 0, 8, 2}, TRect{0, 0, 8, 2}, &src, true));
  };
  copy();
  EXPECT_EQ(dst.ReadPixel(1, 0), kBackground);
  EXPECT_EQ(dst.ReadPixel(5, 0), 0x1111u);
  // A single written pixel that turns a key pixel solid must show in the next copy.
  src.WritePixel(1, 0, 0x2222);
  copy();
  EXPECT_EQ(dst.ReadPixel(1, 0), 0x2222u);
  // Filling the right half with 0 turns it into key.
  src.FillRect(TRect{4, 0, 8, 2}, 0);
  copy();
  EXPECT_EQ(dst.ReadPixel(5, 1), kBackground);
  // Changing the key to 0x2222 hides the pixel just written and makes the 0 pixels draw.
  src.SetKeyColor(0x2222);
  copy();
  EXPECT_EQ(dst.ReadPixel(1, 0), kBackground);
  EXPECT_EQ(dst.ReadPixel(5, 1), 0u);
  other.CreateSized(8, 2);
  other.FillSolid(0x3333);
  // A plain copy from another surface puts 0x3333 into src columns 6 and 7.
  src.BlitRect(TRect{6, 0, 8, 2}, TRect{0, 0, 2, 2}, &other, false);
  copy();
  EXPECT_EQ(dst.ReadPixel(7, 1), 0x3333u);
  // Copying columns 4-7 onto 0-3 gives columns 0 and 1 the value 0 and columns 2 and 3 the value
  // 0x3333. The key 0x2222 keys out neither.
  src.BlitRect(TRect{0, 0, 4, 2}, TRect{4, 0, 8, 2}, &src, false);  // within itself
  copy();
  EXPECT_EQ(dst.ReadPixel(3, 1), 0x3333u);
  EXPECT_EQ(dst.ReadPixel(1, 0), 0u);
  TDIB pic;
  pic.SetSize(8, 2, 24);
  src.DrawPicture(pic, TRect{0, 0, 8, 2}, 0, 0);  // black everywhere
  copy();
  EXPECT_EQ(dst.ReadPixel(7, 1), 0u);
  // With the key back at 0, the all-black source keys out everywhere.
  src.SetKeyColor(0);
  copy();
  EXPECT_EQ(dst.ReadPixel(7, 1), kBackground);
  // Clipped on both sides.
  src.WritePixel(3, 0, 0x4444);
  dst.FillSolid(kBackground);
  // Source column 3 lands at dst column 0. Source column 4 is black and keyed out, so dst column 1
  // keeps the background.
  ASSERT_TRUE(dst.BlitRect(TRect{-3, 0, 5, 2}, TRect{0, 0, 8, 2}, &src, true));
  EXPECT_EQ(dst.ReadPixel(0, 0), 0x4444u);
  EXPECT_EQ(dst.ReadPixel(1, 0), kBackground);
}

TEST(Surface, BlendedCopy) {
  TDirectDraw dd(PixelFormat888);
  TDirectDrawSurface src(&dd), dst(&dd);
  src.CreateSized(2, 1);
  src.WritePixel(0, 0, 0xFF0000);
  src.WritePixel(1, 0, 0);  // the key
  dst.CreateSized(2, 1);
  // At alpha 128, red comes out 0x80 and blue 0x7F, the two weights 128 and 127 out of 255 applied
  // to full channels.
  for (auto [alpha, want] : {std::pair{255, 0xFF0000u}, {0, 0x0000FFu}, {128, 0x80007Fu}}) {
    dst.FillSolid(0x0000FF);
    dst.BlitBlended(TRect{0, 0, 2, 1}, TRect{0, 0, 2, 1}, src, alpha, true);
    EXPECT_EQ(dst.ReadPixel(0, 0), want) << alpha;
    // The key pixel is skipped at every alpha, even 255.
    EXPECT_EQ(dst.ReadPixel(1, 0), 0x0000FFu) << alpha;  // keyed out
  }
}

// Every drawing operation fails the same way: false, the reason in LastError, no pixel
// changed, no lock left behind; success answers true and clears LastError, also when nothing
// lands on the surface.
TEST(Surface, DrawingOperationsRefuseByOneRule) {
  // Each case builds a fresh scene, so a lost device or a changed pixel from one case cannot carry
  // into the next.
  struct TScene {
    TDirectDraw Device{PixelFormat565};
    TDirectDraw Other{PixelFormat888};      // a source in another format
    TDirectDraw NoLocks{PixelFormat565};    // a device that refuses every lock
    // Wide comes from a device of another format, so copies from it meet a format mismatch.
    // Stubborn comes from the device that refuses every lock.
    TDirectDrawSurface Dst{&Device}, Src{&Device}, Empty{&Device}, Wide{&Other}, Stubborn{&NoLocks};
    TDIB Picture;
    TScene() {
      Dst.CreateSized(8, 8);
      Dst.FillSolid(kBackground);
      for (TDirectDrawSurface* s : {&Src, &Wide, &Stubborn}) {
        s->CreateSized(4, 4);
        s->FillSolid(0x1234);
      }
      NoLocks.SetLocksRefused(true);
      Picture.SetSize(4, 4, 24);
    }
  };
  const TRect all{0, 0, 4, 4}, at{2, 2, 6, 6};
  using TOp = std::function<bool(TScene&)>;
  const std::map<std::string, TOp> ops = {
      {"FillRect", [](TScene& w) { return w.Dst.FillRect(TRect{2, 2, 6, 6}, 1); }},
      {"DrawPicture", [](TScene& w) { return w.Dst.DrawPicture(w.Picture, TRect{0, 0, 4, 4}, 2, 2); }},
      {"BlitRect", [](TScene& w) { return w.Dst.BlitRect(TRect{2, 2, 6, 6}, TRect{0, 0, 4, 4}, &w.Src, true); }},
      {"BlitRotated", [](TScene& w) { return w.Dst.BlitRotated(4, 4, 4, 4, TRect{0, 0, 4, 4}, w.Src, 0.5, 0.5, 10, false); }},
      {"BlitBlended", [](TScene& w) { return w.Dst.BlitBlended(TRect{2, 2, 6, 6}, TRect{0, 0, 4, 4}, w.Src, 128, false); }},
  };
  struct TCase {
    const char* what;
    std::function<bool(TScene&)> run;
    int32_t error;  // 0: success
    // This pointer-to-member picks whose LastError is checked; only the empty-surface fill uses
    // Empty.
    TDirectDrawSurface TScene::*on = &TScene::Dst;  // the surface drawn on
  };
  const TCase cases[] = {
      {"fill", ops.at("FillRect"), 0},
      {"fill off the surface", [](TScene& w) { return w.Dst.FillRect(TRect{20, 20, 30, 30}, 1); }, 0},
      {"fill of an empty rectangle", [](TScene& w) { return w.Dst.FillRect(TRect{3, 3, 3, 9}, 1); }, DDErrInvalidRect},
      {"fill of an empty surface", [](TScene& w) { return w.Empty.FillSolid(1); }, DDErrNoSurface, &TScene::Empty},
      {"fill of a lost surface", [](TScene& w) { w.Device.LoseSurfaces(); return w.Dst.FillSolid(1); }, DDErrSurfaceLost},
      {"picture", ops.at("DrawPicture"), 0},
      {"empty picture", [](TScene& w) { return w.Dst.DrawPicture(TDIB{}, TRect{0, 0, 4, 4}, 0, 0); }, DDErrNoSurface},
      {"picture off the surface", [](TScene& w) { return w.Dst.DrawPicture(w.Picture, TRect{0, 0, 4, 4}, -9, 0); }, 0},
      {"copy", ops.at("BlitRect"), 0},
      {"copy without a source", [&](TScene& w) { return w.Dst.BlitRect(at, all, nullptr, true); }, DDErrNoSurface},
      {"copy from an empty surface", [&](TScene& w) { return w.Dst.BlitRect(at, all, &w.Empty, true); }, DDErrNoSurface},
      {"copy from another format", [&](TScene& w) { return w.Dst.BlitRect(at, all, &w.Wide, true); }, DDErrWrongFormat},
      {"copy from outside the source", [&](TScene& w) { return w.Dst.BlitRect(at, TRect{1, 0, 5, 4}, &w.Src, true); }, DDErrInvalidRect},
      {"copy off the surface", [&](TScene& w) { return w.Dst.BlitRect(TRect{-9, 0, -5, 4}, all, &w.Src, true); }, 0},
      {"rotated", ops.at("BlitRotated"), 0},
      {"rotated to size 0", [&](TScene& w) { return w.Dst.BlitRotated(4, 4, 0, 4, all, w.Src, 0.5, 0.5, 10, false); }, DDErrInvalidRect},
      {"rotated within one surface", [&](TScene& w) { return w.Dst.BlitRotated(4, 4, 4, 4, all, w.Dst, 0.5, 0.5, 10, false); }, DDErrLocked},
      {"rotated from a surface that cannot be locked", [&](TScene& w) { return w.Dst.BlitRotated(4, 4, 4, 4, all, w.Stubborn, 0.5, 0.5, 10, false); }, DDErrRefused},
      {"rotated off the surface", [&](TScene& w) { return w.Dst.BlitRotated(90, 90, 4, 4, all, w.Src, 0.5, 0.5, 10, false); }, 0},
      {"blended", ops.at("BlitBlended"), 0},
      {"blended from another format", [&](TScene& w) { return w.Dst.BlitBlended(at, all, w.Wide, 128, false); }, DDErrWrongFormat},
      {"blended from a surface that cannot be locked", [&](TScene& w) { return w.Dst.BlitBlended(at, all, w.Stubborn, 128, false); }, DDErrRefused},
  };
  for (const TCase& c : cases) {
    TScene w;
    const uint64_t before = Hash(w.Dst);
    const bool ok = c.run(w);
    EXPECT_EQ(ok, c.error == 0) << c.what;
    EXPECT_EQ((w.*c.on).LastError(), c.error) << c.what;
    EXPECT_FALSE(w.Dst.IsLocked() || w.Src.IsLocked()) << c.what;
    // Pixels are compared only while the destination is not lost, since a lost surface reads as 0.
    // Refused operations and those drawing off the surface must leave every pixel as it was.
    if (!w.Dst.IsLost() && (!ok || std::string(c.what).ends_with("off the surface"))) {
      EXPECT_EQ(Hash(w.Dst), before) << c.what;
    }
  }
  // A locked surface, as destination or as source, refuses every operation.
  for (const auto& [name, op] : ops)
    for (bool lockSource : {false, true}) {
      TScene w;
      const uint64_t before = Hash(w.Dst);
      TLockDescription d;
      TDirectDrawSurface& held = lockSource ? w.Src : w.Dst;
      ASSERT_TRUE(held.LockPixels(d));
      const bool refused = !op(w);
      const bool needsSource = name.starts_with("Blit");
      // A locked destination refuses every operation. A locked source refuses only the Blit
      // operations, since FillRect and DrawPicture take no source surface.
      EXPECT_EQ(refused, !lockSource || needsSource) << name << (lockSource ? " source" : " destination");
      held.UnlockPixels();
      if (refused) {
        // A refusal reports DDErrLocked on the destination and changes no pixel.
        EXPECT_EQ(w.Dst.LastError(), DDErrLocked) << name;
        EXPECT_EQ(Hash(w.Dst), before) << name;
      }
      EXPECT_FALSE(w.Dst.IsLocked() || w.Src.IsLocked()) << name;
    }
}
