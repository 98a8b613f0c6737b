// SPDX-License-Identifier: GPL-3.0-or-later
// planning_grid.h -- the arena as a computer player plans in it: every place a vehicle's corner
// may take without touching a wall or a trail segment, to the pixel, and coarse cells of 16
// (and blocks of 32) corner positions over it, for room around a place and for territory.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "game/arena/arena_world.h"

namespace quellrun {

// Where a vehicle's corner meets an obstacle whose corner is at (0, 0): for each row Dy from
// Top, the columns [First, Last] (one or more runs) of the corner's offset that touch it.
struct TReachShape {
  struct TRun {
    std::int32_t First = 0;
    std::int32_t Last = 0;
  };
  std::int32_t Left = 0;  // the smallest column of any run
  std::int32_t Top = 0;
  std::int32_t Right = 0;  // the largest column of any run
  std::vector<std::vector<TRun>> Rows;
  std::int32_t Bottom() const { return Top + static_cast<std::int32_t>(Rows.size()) - 1; }
  // True when a vehicle's corner at offset (dx, dy) from the obstacle's corner touches it.
  bool Touches(std::int32_t dx, std::int32_t dy) const;
  // The corner offsets where a vehicle of mask `vehicle` meets the union of `obstacles`.
  static TReachShape Of(const TMask& vehicle, std::span<const TMask* const> obstacles);
};

class TPlanningGrid {
 public:
  // Coarse cells are kCell x kCell corner positions.
  static constexpr std::int32_t kCell = 16;  // a divisor of 64

  // The walls of `world`; no segments yet.
  explicit TPlanningGrid(const TArenaWorld& world);

  // Forgets every segment (a new round).
  void ClearSegments();
  // Closes every corner position where a vehicle would touch `segment` in either of its
  // trail patterns: a superset of what the hit rule finds at any tick.
  void AddSegment(const TSegment& segment);

  // True when a vehicle whose corner is at (x, y) stays on the map and touches no wall and no
  // segment added.
  bool Free(std::int32_t x, std::int32_t y) const {
    const std::int32_t gx = x - origin_, gy = y - origin_;
    if (gx < 0 || gy < 0 || gx >= width_ || gy >= height_) return false;
    return (bits_[static_cast<std::size_t>(gy) * words_ + static_cast<std::size_t>(gx >> 6)] >> (gx & 63) & 1) == 0;
  }
  bool Free(double x, double y) const { return Free(TruncCoord(x), TruncCoord(y)); }

  // The trail shape of colour `owner` (both patterns).
  const TReachShape& SegmentShape(std::uint8_t owner) const { return segmentShapes_[owner % kPlayerCount]; }

  // The coarse grid: Columns() x Rows() cells, row by row; cell (c, r) stands for the kCell x
  // kCell corner positions from (Origin() + kCell * c, Origin() + kCell * r), free when all
  // of them are, so that no gap narrower than a cell joins two regions.
  std::int32_t Columns() const { return columns_; }
  std::int32_t Rows() const { return rows_; }
  std::int32_t Origin() const { return origin_; }
  bool CellFree(std::int32_t cell) const { return cells_[static_cast<std::size_t>(cell)] != 0; }
  // The cell of a corner position, or -1 outside the grid.
  std::int32_t CellOf(std::int32_t x, std::int32_t y) const {
    const std::int32_t gx = x - origin_, gy = y - origin_;
    if (gx < 0 || gy < 0 || gx >= width_ || gy >= height_) return -1;
    return gy / kCell * columns_ + gx / kCell;
  }
  std::int32_t CellOf(double x, double y) const { return CellOf(TruncCoord(x), TruncCoord(y)); }
  // Cell steps (sideways and diagonal alike) from a cell to the nearest closed one, at most
  // kFarClearance.
  static constexpr std::uint8_t kFarClearance = 12;
  std::uint8_t Clearance(std::int32_t cell) const { return cell < 0 ? 0 : clearance_[static_cast<std::size_t>(cell)]; }

  // Blocks of 2 x 2 cells, row by row as the cells: the grid a count of ground walks.
  static constexpr std::int32_t kBlock = 2 * kCell;
  std::int32_t BlockColumns() const { return columns_ / 2; }
  std::int32_t BlockRows() const { return rows_ / 2; }
  // The block of a corner position, or -1 outside the grid.
  std::int32_t BlockOf(std::int32_t x, std::int32_t y) const {
    const std::int32_t gx = x - origin_, gy = y - origin_;
    if (gx < 0 || gy < 0 || gx >= width_ || gy >= height_) return -1;
    return gy / kBlock * BlockColumns() + gx / kBlock;
  }
  std::int32_t BlockOf(double x, double y) const { return BlockOf(TruncCoord(x), TruncCoord(y)); }

 private:
  void Stamp(const TReachShape& shape, std::int32_t x, std::int32_t y);
  void SetRun(std::int32_t gy, std::int32_t first, std::int32_t last);
  void Resample(std::int32_t gx0, std::int32_t gy0, std::int32_t gx1, std::int32_t gy1);
  void SpreadClearance();

  std::int32_t origin_ = 0;  // the corner position of bit (0, 0), on both axes
  std::int32_t width_ = 0;   // in pixels, a multiple of kCell
  std::int32_t height_ = 0;
  std::size_t words_ = 0;  // 64-bit words a row
  std::vector<std::uint64_t> walls_;
  std::vector<std::uint64_t> bits_;
  std::int32_t columns_ = 0;
  std::int32_t rows_ = 0;
  std::vector<std::uint8_t> wallCells_;
  std::vector<std::uint8_t> cells_;
  std::vector<std::uint8_t> wallClearance_;
  std::vector<std::uint8_t> clearance_;
  std::vector<std::int32_t> closed_;  // cells closed since the clearance was last spread
  std::vector<std::int32_t> wave_;
  std::vector<TReachShape> segmentShapes_;
};

}  // namespace quellrun
