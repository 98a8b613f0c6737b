// SPDX-License-Identifier: GPL-3.0-or-later
// raster.h -- plain RGBA pixel grids and the deterministic helpers the artwork is drawn with.
#pragma once
#include <cstdint>
#include <vector>

namespace quellrun::artgen {

// One pixel, 8 bits per channel; alpha is used only by the icons and the contact sheet.
struct TRgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  friend bool operator==(const TRgba&, const TRgba&) = default;
};

// A colour in the 0..1 range while it is being computed.
struct TColour {
  double r = 0, g = 0, b = 0;
};

class TRaster {
 public:
  TRaster() = default;
  TRaster(int width, int height, TRgba fill = {0, 0, 0, 255})
      : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * height, fill) {}

  int Width() const { return width_; }
  int Height() const { return height_; }
  TRgba& At(int x, int y) { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
  const TRgba& At(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

  // Copies `src` with its top-left corner at (x, y), clipped to this raster.
  void Paste(const TRaster& src, int x, int y);

 private:
  int width_ = 0, height_ = 0;
  std::vector<TRgba> pixels_;
};

// Integer hash of a lattice point and a seed: the only source of randomness in the artwork,
// so every run draws the same pixels.
std::uint32_t Hash(std::int32_t x, std::int32_t y, std::int32_t z, std::uint32_t seed);
// Hash mapped to [0, 1).
double Hash01(std::int32_t x, std::int32_t y, std::int32_t z, std::uint32_t seed);

// Smooth value noise in [0, 1]. With period > 0 it repeats every `period` units in x and y,
// which makes tiles that join without seams.
double ValueNoise2(double x, double y, int period, std::uint32_t seed);
double ValueNoise3(double x, double y, double z, std::uint32_t seed);
// A few octaves of the noise above, normalised to [0, 1].
double Fractal2(double x, double y, int period, int octaves, std::uint32_t seed);
double Fractal3(double x, double y, double z, int octaves, std::uint32_t seed);

double Clamp01(double v);
double Mix(double a, double b, double t);
TColour Mix(const TColour& a, const TColour& b, double t);
TColour Scale(const TColour& c, double k);
double SmoothStep(double e0, double e1, double v);
// Rounds a 0..1 colour to 8 bits per channel.
TRgba ToRgba(const TColour& c, double alpha = 1.0);
TColour FromBytes(int r, int g, int b);

// Distance helpers for shapes; negative inside.
double DistCapsule(double px, double py, double ax, double ay, double bx, double by, double r);
double DistEllipse(double px, double py, double cx, double cy, double rx, double ry);
double DistBox(double px, double py, double cx, double cy, double hx, double hy, double round);

}  // namespace quellrun::artgen
