// SPDX-License-Identifier: GPL-3.0-or-later
// raster.cpp -- pixel grids, integer hashing, value noise and shape distances for the artwork.
#include "tools/artgen/raster.h"

#include <algorithm>
#include <cmath>

namespace quellrun::artgen {

// The source is walked in full and each destination position is checked with Inside, so x or y may
// be negative or run past the far edge and only the overlapping pixels are copied.
void TRaster::Paste(const TRaster& src, int x, int y) {
  for (int sy = 0; sy < src.Height(); ++sy)
    for (int sx = 0; sx < src.Width(); ++sx)
      if (Inside(x + sx, y + sy)) At(x + sx, y + sy) = src.At(sx, sy);
}

// Each coordinate is multiplied by its own constant, mixed in with rotations between them, and the
// last shift and multiply steps spread the bits. All arithmetic is unsigned, so wrap-around is
// well defined and negative coordinates convert modulo 2^32.
std::uint32_t Hash(std::int32_t x, std::int32_t y, std::int32_t z, std::uint32_t seed) {
  std::uint32_t h = seed * 0x9E3779B1u;
  h ^= static_cast<std::uint32_t>(x) * 0x85EBCA77u;
  h = (h << 13) | (h >> 19);
  h ^= static_cast<std::uint32_t>(y) * 0xC2B2AE3Du;
  h = (h << 17) | (h >> 15);
  h ^= static_cast<std::uint32_t>(z) * 0x27D4EB2Fu;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h;
}

// Keeps the top 24 bits and divides by 2^24, so the result lies in [0, 1) in steps of 1/16777216.
// For example, a hash of 0xFFFFFFFF gives 16777215/16777216, just under 1.
double Hash01(std::int32_t x, std::int32_t y, std::int32_t z, std::uint32_t seed) {
  return static_cast<double>(Hash(x, y, z, seed) >> 8) / 16777216.0;
}

namespace {

// Computes 3t² − 2t³, which is 0 at t = 0 and 1 at t = 1 with zero slope at both ends, so the
// noise has no creases along lattice lines. Fade(0.25) is 0.15625 and Fade(0.5) is 0.5.
double Fade(double t) { return t * t * (3.0 - 2.0 * t); }

// C++ % keeps the sign of v, so a negative remainder is moved up by one period; Wrap(-1, 4) gives
// 3. A period of zero or less returns v unchanged, which means no tiling.
int Wrap(int v, int period) {
  if (period <= 0) return v;
  v %= period;
  return v < 0 ? v + period : v;
}

}  // namespace

double ValueNoise2(double x, double y, int period, std::uint32_t seed) {
  // Flooring before the cast makes negative inputs round down. For example, x = -0.5 gives ix =
  // -1, not 0.
  const double fx = std::floor(x), fy = std::floor(y);
  const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  const double tx = Fade(x - fx), ty = Fade(y - fy);
  // Corner indices are wrapped, so the corner at `period` hashes like corner 0 and the edges of a
  // tile match. z is fixed at 0.
  auto v = [&](int dx, int dy) { return Hash01(Wrap(ix + dx, period), Wrap(iy + dy, period), 0, seed); };
  return Mix(Mix(v(0, 0), v(1, 0), tx), Mix(v(0, 1), v(1, 1), tx), ty);
}

// Uses the same scheme in three dimensions: it blends eight hashed corners, one plane in z at a
// time, with no wrapping.
double ValueNoise3(double x, double y, double z, std::uint32_t seed) {
  const double fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
  const int ix = static_cast<int>(fx), iy = static_cast<int>(fy), iz = static_cast<int>(fz);
  const double tx = Fade(x - fx), ty = Fade(y - fy), tz = Fade(z - fz);
  auto v = [&](int dx, int dy, int dz) { return Hash01(ix + dx, iy + dy, iz + dz, seed); };
  auto plane = [&](int dz) {
    return Mix(Mix(v(0, 0, dz), v(1, 0, dz), tx), Mix(v(0, 1, dz), v(1, 1, dz), tx), ty);
  };
  return Mix(plane(0), plane(1), tz);
}

// Each octave doubles the frequency and the period and halves the weight. A tile that repeats
// every `period` units therefore still repeats at every octave. With 3 octaves the weight total is
// 1.75. octaves must be at least 1, because with none norm stays 0.
double Fractal2(double x, double y, int period, int octaves, std::uint32_t seed) {
  double sum = 0, amp = 1, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    // The seed is offset by 101 per octave, so the octaves do not share lattice values.
    sum += amp * ValueNoise2(x, y, period, seed + static_cast<std::uint32_t>(o) * 101u);
    norm += amp;
    amp *= 0.5;
    x *= 2;
    y *= 2;
    if (period > 0) period *= 2;
  }
  return sum / norm;
}

// Works like Fractal2, without a period.
double Fractal3(double x, double y, double z, int octaves, std::uint32_t seed) {
  double sum = 0, amp = 1, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += amp * ValueNoise3(x, y, z, seed + static_cast<std::uint32_t>(o) * 101u);
    norm += amp;
    amp *= 0.5;
    x *= 2;
    y *= 2;
    z *= 2;
  }
  return sum / norm;
}

double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
double Mix(double a, double b, double t) { return a + (b - a) * t; }
TColour Mix(const TColour& a, const TColour& b, double t) {
  return {Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t)};
}
TColour Scale(const TColour& c, double k) { return {c.r * k, c.g * k, c.b * k}; }

// For example, SmoothStep(0, 2, 1) gives t = 0.5 and returns 0.5.
double SmoothStep(double e0, double e1, double v) {
  const double t = Clamp01((v - e0) / (e1 - e0));
  return t * t * (3.0 - 2.0 * t);
}

TRgba ToRgba(const TColour& c, double alpha) {
  // Clamps and then rounds to the nearest step. For example, 0.5 gives 127.5, which std::lround
  // rounds away from zero to 128.
  auto q = [](double v) { return static_cast<std::uint8_t>(std::lround(Clamp01(v) * 255.0)); };
  return {q(c.r), q(c.g), q(c.b), q(alpha)};
}

TColour FromBytes(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0}; }

// h is the projection of p onto segment a to b, clamped to [0, 1] so that it picks the nearest
// point on the segment rather than on the infinite line.
double DistCapsule(double px, double py, double ax, double ay, double bx, double by, double r) {
  const double pax = px - ax, pay = py - ay, bax = bx - ax, bay = by - ay;
  const double h = Clamp01((pax * bax + pay * bay) / (bax * bax + bay * bay));
  const double dx = pax - bax * h, dy = pay - bay * h;
  return std::sqrt(dx * dx + dy * dy) - r;
}

// Scales the point to a unit circle and then multiplies by the smaller radius. This is exact only
// for circles. For example, with both radii 5 and a point 8 away, it gives (1.6 − 1) × 5 = 3.
double DistEllipse(double px, double py, double cx, double cy, double rx, double ry) {
  const double nx = (px - cx) / rx, ny = (py - cy) / ry;
  return (std::sqrt(nx * nx + ny * ny) - 1.0) * std::min(rx, ry);
}

// The box is shrunk by `round` and the result is grown back by it, which rounds the corners. For
// example, with half sizes 2, round 0 and the point 3 to the right, qx = 1 and qy = −2, so the
// result is 1.
double DistBox(double px, double py, double cx, double cy, double hx, double hy, double round) {
  const double qx = std::abs(px - cx) - hx + round, qy = std::abs(py - cy) - hy + round;
  const double ox = std::max(qx, 0.0), oy = std::max(qy, 0.0);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0) - round;
}

}  // namespace quellrun::artgen
