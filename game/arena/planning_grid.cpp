// SPDX-License-Identifier: GPL-3.0-or-later
// planning_grid.cpp -- reach shapes from the pictures' solid pixels, the wall layer, segments
// stamped as they come, and the coarse cells resampled where they change.
#include "game/arena/planning_grid.h"

#include <algorithm>

#include "game/maps/map_facts.h"

namespace quellrun {
namespace {

// Room around the map, so that a shape stamped at its edge needs no clipping but the grid's own.
constexpr std::int32_t kMargin = 64;

// Splits a mask row into inclusive runs of set bits, bit x being pixel x; for example row 0b0110
// with width 4 gives one run {1, 2}, and a row with no set bits gives no runs.
std::vector<TReachShape::TRun> RunsOf(std::uint64_t row, std::int32_t width) {
  std::vector<TReachShape::TRun> runs;
  for (std::int32_t x = 0; x < width;) {
    if ((row >> x & 1) == 0) {
      ++x;
      continue;
    }
    const std::int32_t first = x;
    while (x < width && (row >> x & 1) != 0) ++x;
    runs.push_back({first, x - 1});
  }
  return runs;
}

}  // namespace

// Answers whether a vehicle placed at offset (dx, dy) from an obstacle's origin would touch it.
// The bounding box rejects most offsets cheaply before the runs of row dy - Top are scanned.
bool TReachShape::Touches(std::int32_t dx, std::int32_t dy) const {
  if (dy < Top || dy > Bottom() || dx < Left || dx > Right) return false;
  for (const TRun& run : Rows[static_cast<std::size_t>(dy - Top)])
    if (dx >= run.First && dx <= run.Last) return true;
  return false;
}

// Builds the set of offsets at which the vehicle mask overlaps any of the obstacle masks, row by
// row as merged runs. Several obstacles, such as both trail patterns of a colour, give one shape
// that is their union.
TReachShape TReachShape::Of(const TMask& vehicle, std::span<const TMask* const> obstacles) {
  std::int32_t height = 0;
  // The shape spans the tallest obstacle, so shorter masks simply add nothing to the lower rows.
  for (const TMask* o : obstacles) height = std::max(height, o->Height);
  // The runs of every row, once.
  std::vector<std::vector<TRun>> vehicleRuns;
  for (std::int32_t vy = 0; vy < vehicle.Height; ++vy) vehicleRuns.push_back(RunsOf(vehicle.Rows[static_cast<std::size_t>(vy)], vehicle.Width));
  std::vector<std::vector<std::vector<TRun>>> obstacleRuns;
  for (const TMask* o : obstacles) {
    obstacleRuns.emplace_back();
    for (std::int32_t oy = 0; oy < o->Height; ++oy) obstacleRuns.back().push_back(RunsOf(o->Rows[static_cast<std::size_t>(oy)], o->Width));
  }
  TReachShape shape;
  // A vehicle whose bottom row meets the obstacle's top row sits vehicle.Height - 1 pixels above
  // it, the highest offset that can touch.
  shape.Top = -(vehicle.Height - 1);
  shape.Left = 1 << 30;
  shape.Right = -(1 << 30);
  // One row per dy from Top up to height - 1: vehicle.Height - 1 + height rows. Empty ones are
  // trimmed at the end.
  shape.Rows.resize(static_cast<std::size_t>(vehicle.Height - 1 + height));
  std::vector<TRun> runs;
  for (std::int32_t dy = shape.Top; dy < height; ++dy) {
    runs.clear();
    for (std::int32_t vy = 0; vy < vehicle.Height; ++vy)
      for (std::size_t k = 0; k < obstacles.size(); ++k) {
        const std::int32_t oy = dy + vy;
        if (oy < 0 || oy >= obstacles[k]->Height) continue;
        // A vehicle run [v.First, v.Last] shifted by dx meets an obstacle run [b.First, b.Last]
        // when dx lies in [b.First - v.Last, b.Last - v.First]; for example vehicle {0, 3} against
        // obstacle {5, 6} gives dx 2 through 6.
        for (const TRun& v : vehicleRuns[static_cast<std::size_t>(vy)])
          for (const TRun& b : obstacleRuns[k][static_cast<std::size_t>(oy)]) runs.push_back({b.First - v.Last, b.Last - v.First});
      }
    // Sorting by First lets a single pass merge runs that overlap or merely abut, since First <=
    // Last + 1 joins {2, 4} and {5, 8} into {2, 8}.
    std::sort(runs.begin(), runs.end(), [](const TRun& a, const TRun& b) { return a.First < b.First; });
    std::vector<TRun>& merged = shape.Rows[static_cast<std::size_t>(dy - shape.Top)];
    for (const TRun& r : runs) {
      if (!merged.empty() && r.First <= merged.back().Last + 1)
        merged.back().Last = std::max(merged.back().Last, r.Last);
      else
        merged.push_back(r);
    }
    for (const TRun& r : merged) {
      shape.Left = std::min(shape.Left, r.First);
      shape.Right = std::max(shape.Right, r.Last);
    }
  }
  // Dropping empty leading rows moves Top down by one each, so Rows[dy - Top] keeps indexing the
  // same offsets.
  while (!shape.Rows.empty() && shape.Rows.front().empty()) {
    shape.Rows.erase(shape.Rows.begin());
    ++shape.Top;
  }
  while (!shape.Rows.empty() && shape.Rows.back().empty()) shape.Rows.pop_back();
  // With no runs at all, the sentinels are left crossed, and they are reset to a zero-width box.
  if (shape.Left > shape.Right) shape.Left = shape.Right = 0;
  return shape;
}

// Marks every vehicle top-left position at which the vehicle would touch a wall or the map's edge
// as a set bit. It then resamples those bits into coarse cells and their clearances, and keeps
// copies of all three as the state a round starts from.
TPlanningGrid::TPlanningGrid(const TArenaWorld& world) {
  const TWorldPictures& pictures = world.Pictures();
  // A grid column or row is the world coordinate minus origin_, so world -64 is grid 0.
  origin_ = -kMargin;
  width_ = world.Columns() * kTileSize + 2 * kMargin;
  height_ = world.Rows() * kTileSize + 2 * kMargin;
  words_ = static_cast<std::size_t>((width_ + 63) / 64);
  // Coarse cells are kCell pixels square. Integer division leaves any partial cell at the far edge
  // out of cells_.
  columns_ = width_ / kCell;
  rows_ = height_ / kCell;
  bits_.assign(words_ * static_cast<std::size_t>(height_), 0);
  for (std::size_t colour = 0; colour < kPlayerCount; ++colour) {
    // Each colour's segment shape covers both of its trail patterns.
    const TMask* patterns[] = {&pictures.Trail[colour][0], &pictures.Trail[colour][1]};
    segmentShapes_.push_back(TReachShape::Of(pictures.Vehicle, patterns));
  }
  std::vector<TReachShape> wallShapes(pictures.Walls.size());
  std::vector<bool> made(pictures.Walls.size(), false);
  for (std::int32_t row = 0; row < world.Rows(); ++row)
    for (std::int32_t column = 0; column < world.Columns(); ++column) {
      const std::int32_t number = world.WallAt(column, row);
      // Numbers of zero or below, and numbers without a picture, stamp nothing. A wall shape is
      // built the first time its number is met and reused for every tile of that number.
      if (number <= 0 || number >= static_cast<std::int32_t>(wallShapes.size())) continue;
      const auto n = static_cast<std::size_t>(number);
      if (!made[n]) {
        const TMask* wall[] = {&pictures.Walls[n]};
        wallShapes[n] = TReachShape::Of(pictures.Vehicle, wall);
        made[n] = true;
      }
      Stamp(wallShapes[n], column * kTileSize, row * kTileSize);
    }
  // A vehicle reaching past the map's edge counts as closed: the map is all there is to plan in.
  const std::int32_t mapWidth = world.Columns() * kTileSize, mapHeight = world.Rows() * kTileSize;
  for (std::int32_t gy = 0; gy < height_; ++gy) {
    const std::int32_t y = gy + origin_;
    // Rows where the vehicle would reach above the map or below its bottom are closed across their
    // whole width.
    if (y < 0 || y + pictures.Vehicle.Height > mapHeight) {
      SetRun(gy, 0, width_ - 1);
      continue;
    }
    SetRun(gy, 0, -origin_ - 1);
    // The last open grid column is mapWidth - vehicle width - origin_. For example, a 640-wide map
    // and a 16-wide vehicle leave world x 624 (grid 688) open and close everything from grid 689.
    SetRun(gy, mapWidth - pictures.Vehicle.Width + 1 - origin_, width_ - 1);
  }
  walls_ = bits_;
  cells_.assign(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_), 0);
  clearance_.assign(cells_.size(), kFarClearance);
  Resample(0, 0, width_ - 1, height_ - 1);
  // Resample only records cells that change from free to closed, and cells_ began all closed, so
  // the initially closed cells are gathered here to seed the clearance spread.
  for (std::size_t cell = 0; cell < cells_.size(); ++cell)
    if (cells_[cell] == 0) closed_.push_back(static_cast<std::int32_t>(cell));
  SpreadClearance();
  wallCells_ = cells_;
  wallClearance_ = clearance_;
}

void TPlanningGrid::ClearSegments() {
  // Restores the wall-only bits, cells and clearances. The pending closed list is dropped, since
  // the restored clearances already account for those cells.
  bits_ = walls_;
  cells_ = wallCells_;
  clearance_ = wallClearance_;
  closed_.clear();
}

void TPlanningGrid::AddSegment(const TSegment& segment) {
  const TReachShape& shape = SegmentShape(segment.Owner);
  // The segment's shape is stamped at its truncated position, and only the coarse cells under the
  // shape's bounding box are resampled before the clearances are lowered.
  const std::int32_t x = TruncCoord(segment.X), y = TruncCoord(segment.Y);
  Stamp(shape, x, y);
  Resample(x + shape.Left - origin_, y + shape.Top - origin_, x + shape.Right - origin_, y + shape.Bottom() - origin_);
  SpreadClearance();
}

void TPlanningGrid::Stamp(const TReachShape& shape, std::int32_t x, std::int32_t y) {
  for (std::size_t k = 0; k < shape.Rows.size(); ++k) {
    const std::int32_t gy = y + shape.Top + static_cast<std::int32_t>(k) - origin_;
    for (const TReachShape::TRun& run : shape.Rows[k]) SetRun(gy, x + run.First - origin_, x + run.Last - origin_);
  }
}

// Sets bits first through last of grid row gy, after clipping to the grid. Rows outside it and
// empty ranges change nothing.
void TPlanningGrid::SetRun(std::int32_t gy, std::int32_t first, std::int32_t last) {
  if (gy < 0 || gy >= height_) return;
  first = std::max(first, 0);
  last = std::min(last, width_ - 1);
  if (first > last) return;
  std::uint64_t* row = &bits_[static_cast<std::size_t>(gy) * words_];
  const std::int32_t w0 = first >> 6, w1 = last >> 6;
  // For example, first 70 and last 75 both fall in word 1. Head keeps bits 6 and up, tail bits 0
  // to 11, so their AND sets bits 6 to 11, which are grid columns 70 to 75.
  const std::uint64_t head = ~std::uint64_t{0} << (first & 63);
  const std::uint64_t tail = ~std::uint64_t{0} >> (63 - (last & 63));
  if (w0 == w1) {
    row[w0] |= head & tail;
    return;
  }
  row[w0] |= head;
  for (std::int32_t w = w0 + 1; w < w1; ++w) row[w] = ~std::uint64_t{0};
  row[w1] |= tail;
}

// A cell is free when none of its kCell by kCell bits is set. Each row's bits are read from the
// one word holding the cell's first column, shifted down and masked to kCell bits.
void TPlanningGrid::Resample(std::int32_t gx0, std::int32_t gy0, std::int32_t gx1, std::int32_t gy1) {
  const std::int32_t c0 = std::max(0, gx0 / kCell), c1 = std::min(columns_ - 1, gx1 / kCell);
  const std::int32_t r0 = std::max(0, gy0 / kCell), r1 = std::min(rows_ - 1, gy1 / kCell);
  for (std::int32_t r = r0; r <= r1; ++r)
    for (std::int32_t c = c0; c <= c1; ++c) {
      std::uint8_t& cell = cells_[static_cast<std::size_t>(r) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(c)];
      std::uint64_t closed = 0;
      const std::size_t word = static_cast<std::size_t>(c * kCell) >> 6;
      const std::int32_t shift = (c * kCell) & 63;
      for (std::int32_t gy = r * kCell; gy < (r + 1) * kCell; ++gy) closed |= bits_[static_cast<std::size_t>(gy) * words_ + word] >> shift;
      const std::uint8_t free = (closed & ((std::uint64_t{1} << kCell) - 1)) == 0 ? 1 : 0;
      // Only a cell going from free to closed is queued, so SpreadClearance starts from new
      // closures alone.
      if (free == 0 && cell != 0) closed_.push_back(r * columns_ + c);
      cell = free;
    }
}

// Runs a multi-source breadth-first spread over the 8 neighbours, so a cell's clearance is its
// king-move distance to the nearest closed cell, capped at kFarClearance. The queued closures are
// consumed.
void TPlanningGrid::SpreadClearance() {
  // Cells are only ever closed during a round, so clearances only fall: spread each fall
  // outwards until it changes nothing.
  std::vector<std::int32_t>& wave = closed_;
  for (const std::int32_t cell : wave) clearance_[static_cast<std::size_t>(cell)] = 0;
  std::vector<std::int32_t>& next = wave_;
  for (std::uint8_t d = 1; !wave.empty() && d <= kFarClearance; ++d) {
    next.clear();
    for (const std::int32_t cell : wave) {
      const std::int32_t c = cell % columns_, r = cell / columns_;
      for (std::int32_t dr = -1; dr <= 1; ++dr)
        for (std::int32_t dc = -1; dc <= 1; ++dc) {
          // Checking column bounds before forming n stops a step off one side from wrapping onto
          // the next row.
          if (c + dc < 0 || c + dc >= columns_ || r + dr < 0 || r + dr >= rows_) continue;
          const std::int32_t n = cell + dr * columns_ + dc;
          std::uint8_t& clearance = clearance_[static_cast<std::size_t>(n)];
          // A neighbour already this close or closer is left alone and not spread from again, so
          // each pass touches only cells whose clearance actually fell.
          if (clearance <= d) continue;
          clearance = d;
          next.push_back(n);
        }
    }
    // After the swap closed_ holds the next wave and wave_ the old one, which is cleared before
    // its next use.
    wave.swap(next);
  }
  wave.clear();
}

}  // namespace quellrun
