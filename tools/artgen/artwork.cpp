// SPDX-License-Identifier: GPL-3.0-or-later
// artwork.cpp -- draws the vehicle, trails, explosion, floor, wall tiles and colour icons.
#include "tools/artgen/artwork.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/picture/draw_surface.h"
#include "tools/common/wall_joins.h"
#include "game/rules.h"

namespace quellrun::artgen {

const std::array<TRgba, 8> kPlayerColours = {{
    {255, 0, 0, 255},     // red
    {0, 255, 33, 255},    // green
    {0, 38, 255, 255},    // blue
    {178, 0, 255, 255},   // lilac
    {128, 128, 128, 255}, // grey
    {255, 106, 0, 255},   // orange
    {255, 216, 0, 255},   // yellow
    {255, 0, 110, 255},   // violet
}};

std::uint32_t To565(TRgba c) { return quellrun::ConvertRGB(quellrun::PixelFormat565, c.r, c.g, c.b); }

namespace {

constexpr TRgba kBlack{0, 0, 0, 255};
constexpr TRgba kFuchsia{255, 0, 255, 255};

TColour ToColour(TRgba c) { return FromBytes(c.r, c.g, c.b); }


// Signed distance to a polygon (negative inside).
double DistPolygon(double px, double py, const std::vector<std::pair<double, double>>& v) {
  double d = 1e30;
  double s = 1.0;
  const std::size_t n = v.size();
  for (std::size_t i = 0, j = n - 1; i < n; j = i, ++i) {
    const double ex = v[j].first - v[i].first, ey = v[j].second - v[i].second;
    const double wx = px - v[i].first, wy = py - v[i].second;
    const double h = Clamp01((wx * ex + wy * ey) / (ex * ex + ey * ey));
    const double bx = wx - ex * h, by = wy - ey * h;
    d = std::min(d, bx * bx + by * by);
    const bool c1 = py >= v[i].second, c2 = py < v[j].second, c3 = ex * wy > ey * wx;
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
  }
  return s * std::sqrt(d);
}

// Averages a shader over n x n samples per pixel. The shader answers whether the sample is
// covered and its colour; an uncovered pixel stays exactly black.
template <class Shader>
TRgba Supersample(int px, int py, int n, Shader shade) {
  TColour sum;
  int covered = 0;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const double x = px + (i + 0.5) / n, y = py + (j + 0.5) / n;
      TColour c;
      if (shade(x, y, c)) {
        sum.r += c.r;
        sum.g += c.g;
        sum.b += c.b;
        ++covered;
      }
    }
  if (covered == 0) return kBlack;
  TRgba out = ToRgba(Scale(sum, 1.0 / (n * n)));
  // A sliver of coverage that rounds to black would read as background; keep it off the key.
  if (out == kBlack) out = {1, 1, 1, 255};
  return out;
}

// ---- Vehicle -------------------------------------------------------------------------

// Cylinder-like shading across a part whose axis runs along x: v is -1 at its top edge,
// +1 at its bottom edge; the light comes from the upper left.
double Bulge(double v) {
  v = std::clamp(v, -1.0, 1.0);
  return 0.62 + 0.38 * std::sqrt(1.0 - v * v) - 0.22 * v;
}

bool VehicleShade(double x, double y, TColour& out) {
  constexpr double cy = 19.0;
  // Pods at the sides and the hull between them.
  const double podTop = DistCapsule(x, y, 9.0, 8.5, 28.5, 8.5, 4.3);
  const double podBottom = DistCapsule(x, y, 9.0, 29.5, 28.5, 29.5, 4.3);
  const double strut = DistBox(x, y, 17.0, cy, 5.0, 11.0, 1.0);
  const std::vector<std::pair<double, double>> nose = {{24.0, 11.8}, {38.6, cy}, {24.0, 26.2}};
  const double hull = std::min(DistCapsule(x, y, 8.0, cy, 25.0, cy, 7.2), DistPolygon(x, y, nose));
  const double body = std::min({podTop, podBottom, strut, hull});

  // Exhaust flames behind the pods and the hull.
  if (body > 0) {
    const double flames[3][2] = {{8.5, 8.5}, {8.5, 29.5}, {7.0, cy}};
    for (const auto& f : flames) {
      const double len = (f[1] == cy) ? 6.5 : 7.5, half = (f[1] == cy) ? 2.6 : 2.4;
      const double u = (f[0] - x) / len;  // 0 at the nozzle, 1 at the tip
      if (u < 0 || u > 1) continue;
      const double w = half * (1.0 - u * u);
      if (std::abs(y - f[1]) < w) {
        const double core = 1.0 - std::abs(y - f[1]) / w;
        out = Mix(Mix(FromBytes(255, 90, 10), FromBytes(255, 200, 60), core), FromBytes(255, 250, 220),
                  core * (1.0 - u) * 0.9);
        return true;
      }
    }
    return false;
  }

  TColour c;
  if (hull <= 0) {
    c = Scale(FromBytes(214, 222, 236), Bulge((y - cy) / 7.5));
    // Racing stripe down the middle, broken by the canopy.
    if (std::abs(y - cy) < 1.05 && x > 27.0 && x < 37.0) c = FromBytes(255, 150, 30);
    const double canopy = DistEllipse(x, y, 20.5, cy, 6.2, 4.1);
    if (canopy <= 0) {
      const double t = Clamp01((x - 14.5) / 12.0 * 0.5 + (y - 15.0) / 8.0 * 0.5);
      c = Mix(FromBytes(150, 230, 255), FromBytes(20, 60, 120), t);
      if (DistEllipse(x, y, 18.6, 17.3, 2.2, 1.1) < 0) c = FromBytes(235, 250, 255);
      if (canopy > -0.75) c = FromBytes(40, 46, 60);  // canopy frame
    }
    // Air intakes beside the canopy.
    if (std::abs(x - 11.0) < 2.2 && std::abs(std::abs(y - cy) - 4.3) < 0.8) c = FromBytes(50, 56, 70);
  } else if (podTop <= 0 || podBottom <= 0) {
    const double axis = podTop <= 0 ? 8.5 : 29.5;
    c = Scale(FromBytes(96, 106, 126), Bulge((y - axis) / 4.3));
    if (x > 26.5) c = Scale(FromBytes(255, 140, 30), Bulge((y - axis) / 4.3));  // pod tips
    if (x < 10.5) c = Scale(FromBytes(60, 64, 76), Bulge((y - axis) / 4.3));    // nozzles
  } else {
    c = Scale(FromBytes(70, 76, 92), 0.9 + 0.1 * ((cy - y) / 11.0));
  }
  // A dark rim makes the silhouette read on any colour and at any angle.
  if (body > -0.9) c = Mix(c, FromBytes(28, 30, 40), 0.75);
  out = c;
  return true;
}

TRaster DrawVehicle() {
  TRaster r(40, 38);
  for (int y = 0; y < 38; ++y)
    for (int x = 0; x < 40; ++x) r.At(x, y) = Supersample(x, y, 4, VehicleShade);
  return r;
}

// ---- Trails ----------------------------------------------------------------------------

TRgba Shade(TRgba c, double k) {
  return ToRgba(Scale(ToColour(c), k));
}

TRgba Tint(TRgba c, double towardWhite) {
  return ToRgba(Mix(ToColour(c), {1, 1, 1}, towardWhite));
}

constexpr std::array<TRgba, 8> kTrailKeys = {{
    {0, 0, 0, 255}, {0, 84, 8, 255}, {6, 24, 110, 255}, {57, 0, 84, 255},
    {30, 30, 30, 255}, {86, 34, 0, 255}, {165, 138, 0, 255}, {127, 0, 110, 255},
}};

bool OnRing(int x, int y) { return x == 0 || y == 0 || x == 7 || y == 7; }
bool IsCorner(int x, int y) { return (x == 0 || x == 7) && (y == 0 || y == 7); }
bool IsDot(int x, int y) { return (x == 3 || x == 4) && (y == 3 || y == 4); }

TRaster DrawTrail(int index) {
  const TRgba c = kPlayerColours[static_cast<std::size_t>(index)];
  const TRgba key = kTrailKeys[static_cast<std::size_t>(index)];
  // Grey has no hue to darken, so its squares are lifted a little to stay off the key.
  const double base = index == 4 ? 1.25 : 1.0;
  TRaster r(16, 8);
  int ringPixel = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      // Pattern 0, the darker square.
      TRgba p;
      if (OnRing(x, y)) {
        if (index == 0) {
          p = IsCorner(x, y) ? kBlack : TRgba{112, 0, 0, 255};
        } else if (index == 2) {
          // The blue trail's ring mixes two shades of its key, which the 16-bit format cannot
          // tell apart, and one pixel of a third shade that it can.
          if (x == 7 && y == 5) {
            p = {6, 24, 118, 255};
          } else {
            p = (ringPixel % 2 == 0) ? TRgba{7, 24, 110, 255} : TRgba{6, 24, 110, 255};
            ++ringPixel;
          }
        } else {
          p = key;
        }
      } else if (IsDot(x, y)) {
        p = Tint(c, 0.6);
      } else if (x == 1 || y == 1) {
        p = Shade(c, 0.82 * base);
      } else if (x == 6 || y == 6) {
        p = Shade(c, 0.6 * base);
      } else {
        p = Shade(c, 0.72 * base);
      }
      r.At(x, y) = p;

      // Pattern 1, the lighter square.
      TRgba q;
      if (IsDot(x, y)) q = Tint(c, 0.85);
      else if (x == 0 || y == 0) q = Tint(c, 0.25);
      else if (x == 7 || y == 7) q = Shade(c, 0.72 * base);
      else if (x == 1 || y == 1 || x == 6 || y == 6) q = Shade(c, 0.92);
      else q = Tint(c, 0.12);
      r.At(8 + x, y) = q;
    }
  return r;
}

// ---- Explosion -------------------------------------------------------------------------

struct TRamp {
  double at;
  TColour c;
};

TColour HeatColour(double h) {
  static const TRamp ramp[] = {
      {-0.10, FromBytes(58, 36, 24)},  {0.05, FromBytes(92, 46, 22)},   {0.18, FromBytes(138, 56, 20)},
      {0.32, FromBytes(222, 84, 16)},  {0.50, FromBytes(255, 150, 30)}, {0.70, FromBytes(255, 218, 90)},
      {0.90, FromBytes(255, 252, 214)},
  };
  if (h <= ramp[0].at) return ramp[0].c;
  for (std::size_t i = 1; i < std::size(ramp); ++i)
    if (h <= ramp[i].at)
      return Mix(ramp[i - 1].c, ramp[i].c, (h - ramp[i - 1].at) / (ramp[i].at - ramp[i - 1].at));
  return ramp[std::size(ramp) - 1].c;
}

// One stage of the explosion at time t (0 = first flash, 1 = last pattern), sampled at the
// offset (dx, dy) from its centre.
bool BoomShade(double dx, double dy, double t, double stage, TColour& out) {
  const double grow = 1.0 - (1.0 - std::min(t, 1.0)) * (1.0 - std::min(t, 1.0));
  const double radius = 8.0 + 33.0 * grow;
  const double r = std::sqrt(dx * dx + dy * dy);
  const double edgeNoise = Fractal3(dx * 0.085 + 50, dy * 0.085 + 50, stage * 0.32, 3, 11);
  const double reach = radius * (0.80 + 0.42 * edgeNoise);

  // Sparks thrown out ahead of the fireball, fading as they fly.
  for (int k = 0; k < 16; ++k) {
    double ux = Hash01(k, 1, 0, 77) * 2 - 1, uy = Hash01(k, 2, 0, 77) * 2 - 1;
    const double len = std::sqrt(ux * ux + uy * uy) + 1e-9;
    ux /= len;
    uy /= len;
    const double speed = 0.9 + 0.5 * Hash01(k, 3, 0, 77);
    const double life = 0.55 + 0.3 * Hash01(k, 4, 0, 77);
    if (t > life) continue;
    const double dist = (6.0 + 46.0 * speed * (t / life) * (1.4 - 0.4 * t / life)) * 1.0;
    const double sx = ux * dist, sy = uy * dist;
    const double d = std::sqrt((dx - sx) * (dx - sx) + (dy - sy) * (dy - sy));
    const double size = 1.6 * (1.0 - 0.6 * t / life);
    if (d < size && r > reach * 0.9) {
      out = Mix(FromBytes(255, 250, 200), FromBytes(255, 120, 20), t / life);
      return true;
    }
  }

  if (r >= reach) return false;
  const double core = 1.0 - r / reach;
  const double swirl = Fractal3(dx * 0.16 + 9, dy * 0.16 + 9, stage * 0.45, 3, 23);
  const double cooling = 1.22 - 1.15 * t;
  double heat = core * 1.05 * cooling + (swirl - 0.5) * 0.55 + 0.08 * (1.0 - t);
  if (t < 0.12) heat += 0.35 * (1.0 - t / 0.12);  // the first flash is white hot

  // Break-up: holes open from the rim inward as the cloud cools.
  if (t > 0.42) {
    const double holes = Fractal3(dx * 0.11 + 3, dy * 0.11 + 3, stage * 0.30, 3, 31);
    const double threshold = 0.22 + (t - 0.42) * 0.55 + 0.16 * (r / reach);
    if (holes < threshold) return false;
    // Embers at the edges of the holes glow a little longer.
    if (holes < threshold + 0.035 && t < 0.85) heat += 0.12;
  }
  TColour c = HeatColour(heat);
  // Smoke darkens toward the rim late in the animation.
  if (t > 0.6) c = Scale(c, 1.0 - 0.25 * std::min(1.0, (t - 0.6) / 0.4) * (r / reach));
  out = c;
  return true;
}

TRaster DrawExplosion() {
  constexpr int kStageW = 111, kStageH = 104, kStages = 18;
  TRaster r(2084, kStageH);
  for (int s = 0; s <= kStages; ++s) {
    const int x0 = s * kStageW;
    const int w = std::min(kStageW, 2084 - x0);  // the last, unused stage has 86 columns
    const double t = s < kStages ? static_cast<double>(s) / (kStages - 1) : 1.04;
    const double cx = w / 2.0, cy = kStageH / 2.0;
    const double shrink = s < kStages ? 1.0 : 0.72;
    for (int y = 0; y < kStageH; ++y)
      for (int x = 0; x < w; ++x)
        r.At(x0 + x, y) = Supersample(x, y, 2, [&](double sx, double sy, TColour& c) {
          return BoomShade((sx - cx) / shrink, (sy - cy) / shrink, t, s, c);
        });
  }
  return r;
}

// ---- Floor and walls -----------------------------------------------------------------

TRaster DrawFloor() {
  TRaster r(32, 32);
  const TColour sand = FromBytes(212, 182, 140);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const double n = Fractal2(x / 8.0, y / 8.0, 4, 3, 5);
      TColour c = Scale(sand, 0.88 + 0.22 * n);
      const double grain = Hash01(x, y, 0, 6);
      if (grain < 0.07) c = Scale(c, 0.82);
      else if (grain > 0.95) c = Mix(c, {1, 0.97, 0.9}, 0.35);
      r.At(x, y) = ToRgba(c);
    }
  return r;
}

TColour BrickTexel(int x, int y) {
  const int row = y / 8;
  const int offset = (row % 2) * 8;
  const int u = (x + offset) % 16, v = y % 8;
  const int brick = row * 2 + ((x + offset) % 32) / 16;
  const double fine = Fractal2(x / 4.0, y / 4.0, 8, 2, 41);
  if (u == 0 || v == 0) return Scale(FromBytes(64, 40, 32), 0.85 + 0.3 * fine);
  const double tone = Hash01(brick, 0, 0, 43);
  TColour c = Mix(FromBytes(196, 88, 36), FromBytes(232, 128, 52), tone);
  c = Scale(c, 0.9 + 0.2 * fine);
  if (Hash01(x, y, 1, 47) < 0.06) c = Scale(c, 0.8);
  if (v == 1) c = Mix(c, FromBytes(255, 196, 130), 0.35);
  else if (v == 7) c = Scale(c, 0.72);
  if (u == 1) c = Scale(c, 1.08);
  else if (u == 15) c = Scale(c, 0.82);
  return c;
}

TColour StoneTexel(int x, int y) {
  const int row = y / 16;
  const int offset = (row % 2) * 8;
  const int u = (x + offset) % 16, v = y % 16;
  const int slab = row * 2 + ((x + offset) % 32) / 16;
  const double fine = Fractal2(x / 5.0, y / 5.0, 6, 3, 53);
  if (u == 0 || v == 0) return FromBytes(46, 48, 54);
  const double tone = Hash01(slab, 0, 0, 59);
  TColour c = Mix(FromBytes(128, 132, 140), FromBytes(170, 172, 178), tone);
  c = Scale(c, 0.86 + 0.26 * fine);
  const double speck = Hash01(x, y, 2, 61);
  if (speck < 0.08) c = Scale(c, 0.8);
  else if (speck > 0.96) c = Scale(c, 1.15);
  if (v == 1 || u == 1) c = Mix(c, {1, 1, 1}, 0.3);
  else if (v == 15 || u == 15) c = Scale(c, 0.62);
  return c;
}

// The sides of a wall picture that do not join a neighbour.
struct TClosedSides {
  bool top, bottom, left, right;
};

TRaster DrawWall(int number) {
  const quellrun::TWallJoins joins = quellrun::JoinsOfWall(number);
  const TClosedSides sides{!joins.Up, !joins.Down, !joins.Left, !joins.Right};
  const bool stone = number > 16;
  TRaster r(32, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      TColour c = stone ? StoneTexel(x, y) : BrickTexel(x, y);
      // A bevel just inside each closed side: lit from the top left.
      if ((sides.top && y == 2) || (sides.left && x == 2)) c = Mix(c, {1, 1, 1}, 0.28);
      if ((sides.bottom && y == 29) || (sides.right && x == 29)) c = Scale(c, 0.6);
      r.At(x, y) = ToRgba(c);
    }
  for (int i = 0; i < 32; ++i) {
    if (sides.top) r.At(i, 1) = kBlack;
    if (sides.bottom) r.At(i, 30) = kBlack;
    if (sides.left) r.At(1, i) = kBlack;
    if (sides.right) r.At(30, i) = kBlack;
  }
  for (int i = 0; i < 32; ++i) {
    if (sides.top) r.At(i, 0) = kFuchsia;
    if (sides.bottom) r.At(i, 31) = kFuchsia;
    if (sides.left) r.At(0, i) = kFuchsia;
    if (sides.right) r.At(31, i) = kFuchsia;
  }
  r.At(0, 0) = r.At(31, 0) = r.At(0, 31) = r.At(31, 31) = kFuchsia;
  return r;
}

// ---- Checks --------------------------------------------------------------------------

// Every pixel that is meant to be drawn must stay visible in the 16-bit format.
void CheckOpaque(const TPictureArt& art, int x0, int y0, int w, int h,
                 bool (*meantTransparent)(int, int)) {
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) {
      const TRgba p = art.pixels.At(x, y);
      const bool keyed = p == art.transparentColour;
      if (meantTransparent && meantTransparent(x - x0, y - y0)) continue;
      if (!keyed && To565(p) == To565(art.transparentColour))
        throw std::logic_error(art.name + ": a drawn pixel matches the key in 16 bits");
    }
}

TPictureArt Picture(std::string name, TRaster pixels, int pw, int ph, bool transparent, TRgba key) {
  TPictureArt a;
  a.name = std::move(name);
  a.pixels = std::move(pixels);
  a.patternWidth = pw;
  a.patternHeight = ph;
  a.transparent = transparent;
  a.transparentColour = key;
  return a;
}

}  // namespace

TArtCatalogue DrawCatalogue() {
  TArtCatalogue cat;
  cat.main.push_back(Picture(std::string(quellrun::kVehiclePicture), DrawVehicle(), 40, 38, true, kBlack));
  for (int i = 0; i < quellrun::kPlayerCount; ++i) {
    TPictureArt line = Picture(quellrun::TrailPicture(i), DrawTrail(i), 8, 8, true,
                               kTrailKeys[static_cast<std::size_t>(i)]);
    CheckOpaque(line, 0, 0, 8, 8, i == 0 ? nullptr : +[](int x, int y) { return OnRing(x, y); });
    CheckOpaque(line, 8, 0, 8, 8, nullptr);
    cat.main.push_back(std::move(line));
  }
  TPictureArt boom = Picture(std::string(quellrun::kExplosionPicture), DrawExplosion(), 111, 104, true, kBlack);
  boom.bitCount = 32;
  cat.main.push_back(std::move(boom));

  cat.wall.push_back(Picture("Floor", DrawFloor(), 0, 0, false, {209, 179, 151, 255}));
  for (int n = 1; n <= 32; ++n) {
    const int pattern = n == 7 ? 0 : 32;
    cat.wall.push_back(Picture(std::to_string(n), DrawWall(n), pattern, pattern, true, kFuchsia));
  }
  return cat;
}

std::vector<TRaster> DrawColourIcons() {
  std::vector<TRaster> icons;
  for (int icon = 0; icon < 10; ++icon) {
    TRaster r(12, 12, {0, 0, 0, 0});
    for (int py = 0; py < 12; ++py)
      for (int px = 0; px < 12; ++px) {
        TColour sum;
        int covered = 0;
        constexpr int n = 4;
        for (int j = 0; j < n; ++j)
          for (int i = 0; i < n; ++i) {
            const double x = px + (i + 0.5) / n - 6.0, y = py + (j + 0.5) / n - 6.0;
            constexpr double radius = 5.6;
            const double d2 = x * x + y * y;
            if (d2 > radius * radius) continue;
            TRgba base;
            if (icon < 8) base = kPlayerColours[static_cast<std::size_t>(icon)];
            else if (icon == 9) base = {200, 204, 214, 255};
            else if (y < 0) base = x < 0 ? kPlayerColours[0] : kPlayerColours[1];
            else base = x < 0 ? kPlayerColours[5] : kPlayerColours[2];
            // Sphere shading, lit from the upper left, with a nearly white highlight there.
            const double nx = x / radius, ny = y / radius;
            const double nz = std::sqrt(std::max(0.0, 1.0 - nx * nx - ny * ny));
            const double diffuse = std::max(0.0, -0.45 * nx - 0.55 * ny + 0.70 * nz);
            TColour c = Scale(ToColour(base), 0.45 + 0.65 * diffuse);
            const double hx = x + 2.3, hy = y + 2.4;
            const double spot = 1.0 - Clamp01(std::sqrt(hx * hx + hy * hy) / 1.7);
            c = Mix(c, FromBytes(250, 250, 248), Clamp01(spot * 1.6));
            if (d2 > (radius - 0.8) * (radius - 0.8)) c = Scale(c, 0.72);  // rim
            sum.r += c.r;
            sum.g += c.g;
            sum.b += c.b;
            ++covered;
          }
        if (covered == 0) continue;
        r.At(px, py) = ToRgba(Scale(sum, 1.0 / covered), static_cast<double>(covered) / (n * n));
      }
    icons.push_back(std::move(r));
  }
  return icons;
}

// ---- Program icon ----------------------------------------------------------------------

const std::array<int, 7> kAppIconSizes = {16, 24, 32, 48, 64, 128, 256};

// The vehicle racing up and to the right with two trail dots behind it, on a transparent
// background. The scene is laid out on a 64 x 64 frame and sampled at the icon's size.
TRaster DrawAppIcon(int size) {
  constexpr double kFrame = 64.0;
  constexpr double kCos = 0.70710678118654752;  // the heading points 45 degrees up-right
  constexpr double cx = 38.0, cy = 26.0;        // the vehicle's centre on the frame
  const TColour trail = ToColour(kPlayerColours[0]);
  const auto shade = [&](double fx, double fy, TColour& out) {
    // Into the vehicle's own upright frame (nose to +x, its centre at (20, 19)).
    const double dx = fx - cx, dy = fy - cy;
    const double lx = dx * kCos - dy * kCos + 20.0, ly = dx * kCos + dy * kCos + 19.0;
    if (lx >= 0 && ly >= 0 && lx < 40 && ly < 38 && VehicleShade(lx, ly, out)) return true;
    for (int k = 0; k < 2; ++k) {
      const double back = 30.0 + 16.0 * k;
      const double tx = cx - kCos * back, ty = cy + kCos * back;
      const double d = DistBox(fx, fy, tx, ty, 4.5, 4.5, 1.2);
      if (d > 0) continue;
      out = Scale(trail, 0.55 + 0.45 * Clamp01(-d / 3.0));
      if (std::abs(fx - tx) < 1.6 && std::abs(fy - ty) < 1.6) out = Mix(trail, {1, 1, 1}, 0.7);
      return true;
    }
    return false;
  };
  TRaster r(size, size, {0, 0, 0, 0});
  const int n = size <= 64 ? 8 : 3;
  const double scale = kFrame / size;
  for (int py = 0; py < size; ++py)
    for (int px = 0; px < size; ++px) {
      TColour sum;
      int covered = 0;
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
          TColour c;
          if (!shade((px + (i + 0.5) / n) * scale, (py + (j + 0.5) / n) * scale, c)) continue;
          sum.r += c.r;
          sum.g += c.g;
          sum.b += c.b;
          ++covered;
        }
      if (covered > 0) r.At(px, py) = ToRgba(Scale(sum, 1.0 / covered), static_cast<double>(covered) / (n * n));
    }
  return r;
}

}  // namespace quellrun::artgen
