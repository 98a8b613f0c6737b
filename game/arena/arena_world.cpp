// SPDX-License-Identifier: GPL-3.0-or-later
// arena_world.cpp -- the pictures' solid pixels, the walls, the segment index and the hit rule.
#include "game/arena/arena_world.h"

#include <algorithm>
#include <bit>

#include "engine/picture/image_list.h"
#include "engine/picture/pixel_access.h"
#include "game/layout/game_form_layout.h"
#include "game/maps/map_facts.h"
#include "game/maps/map_file.h"

namespace quellrun {
namespace {

// Pattern `index` of a picture laid out as the image list lays it: patterns across, then down.
TRect PatternPlace(const TPictureCollectionItem& item, std::int32_t index) {
  const std::int32_t w = item.EffectiveWidth(), h = item.EffectiveHeight();
  const std::int32_t strideX = w + item.SkipWidth, strideY = h + item.SkipHeight;
  // Pattern columns per row of the picture, at least 1; the trailing SkipWidth is added because
  // the last pattern has no gap after it. For example, a picture 100 wide with patterns 30 wide
  // and skip 2 has stride 32 and (100 + 2) / 32 = 3 patterns across, so pattern 4 sits at column
  // 1, row 1: x 32, y h + SkipHeight.
  const std::int32_t across = strideX > 0 ? std::max(1, (item.Picture().Width() + item.SkipWidth) / strideX) : 1;
  return Bounds(index % across * strideX, index / across * strideY, w, h);
}

// Pixels and the transparent key are compared only after both are reduced to 5-6-5, so colours
// that differ only in the dropped low bits count as transparent.
std::uint32_t Reduced(TColor c) { return ConvertRGB(PixelFormat565, ColorRed(c), ColorGreen(c), ColorBlue(c)); }

TMask MaskOf(const TPictureCollectionItem& item, std::int32_t pattern) {
  const TRect r = PatternPlace(item, pattern);
  TMask mask;
  // One row is one 64-bit word, so columns past 64 are dropped from the mask.
  mask.Width = std::min(r.Width(), 64);
  mask.Height = r.Height();
  mask.Rows.assign(static_cast<std::size_t>(mask.Height), 0);
  const TDIB& picture = item.Picture();
  const std::uint32_t key = Reduced(ResolveSystemColor(item.TransparentColor()));
  for (std::int32_t y = 0; y < mask.Height; ++y)
    for (std::int32_t x = 0; x < mask.Width; ++x) {
      const std::int32_t px = r.Left + x, py = r.Top + y;
      // Pattern pixels lying past the picture's edge stay clear rather than being read.
      if (px >= picture.Width() || py >= picture.Height()) continue;
      if (Reduced(picture.PixelColor(px, py)) != key) mask.Rows[static_cast<std::size_t>(y)] |= std::uint64_t{1} << x;
    }
  return mask;
}

}  // namespace

bool MasksMeet(const TMask& a, TPoint atA, const TMask& b, TPoint atB) {
  const std::int32_t dx = atB.X - atA.X, dy = atB.Y - atA.Y;
  // No overlap when either mask starts at or past the other's far edge. This also keeps each shift
  // below at most 63, since dx < a.Width <= 64 and -dx < b.Width <= 64.
  if (dx >= a.Width || -dx >= b.Width || dy >= a.Height || -dy >= b.Height) return false;
  // Rows are counted in a's coordinates: only those where b also has a row, b's row being y - dy.
  const std::int32_t top = std::max(0, dy), bottom = std::min(a.Height, dy + b.Height);
  for (std::int32_t y = top; y < bottom; ++y) {
    const std::uint64_t rowA = a.Rows[static_cast<std::size_t>(y)];
    // With dx = 3, bit 3 of rowA is shifted onto bit 0 of rowB; with dx = -3, rowB is shifted
    // instead.
    const std::uint64_t rowB = b.Rows[static_cast<std::size_t>(y - dy)];
    // Column x of a is column x - dx of b.
    if ((dx >= 0 ? (rowA >> dx) & rowB : rowA & (rowB >> -dx)) != 0) return true;
  }
  return false;
}

TWorldPictures TWorldPictures::From(const TCustomDXImageList& main, const TCustomDXImageList& wall) {
  TWorldPictures p;
  // The vehicle uses pattern 0 only; each trail colour keeps two patterns, one for each value of
  // TrailPattern's % 2.
  p.Vehicle = MaskOf(main.Items().FindByName(kVehiclePicture), 0);
  for (int colour = 0; colour < kPlayerCount; ++colour) {
    const TPictureCollectionItem& line = main.Items().FindByName(TrailPicture(colour));
    for (std::int32_t k = 0; k < 2; ++k) p.Trail[static_cast<std::size_t>(colour)][static_cast<std::size_t>(k)] = MaskOf(line, k);
  }
  // A wall number with no picture keeps an empty mask, which MasksMeet never finds meeting
  // anything.
  for (int number = 1; number <= 32; ++number)
    if (const TPictureCollectionItem* item = wall.Items().Find(std::to_string(number)))
      p.Walls[static_cast<std::size_t>(number)] = MaskOf(*item, 0);
  const TPictureCollectionItem& boom = main.Items().FindByName(kExplosionPicture);
  p.BoomWidth = boom.EffectiveWidth();
  p.BoomHeight = boom.EffectiveHeight();
  return p;
}

TWorldPictures TWorldPictures::BuiltIn(const std::function<std::span<const std::uint8_t>(std::string_view)>& find) {
  TDXImageList main, wall;
  // Only the Main and Wall image lists are filled; the other layout parts are passed as null.
  LoadBuiltInGameFormLayout(find, TGameFormParts{nullptr, nullptr, &main, &wall});
  return From(main, wall);
}

TArenaWorld::TArenaWorld(std::shared_ptr<const TWorldPictures> pictures, std::vector<std::int32_t> wallNumbers,
                         std::int32_t columns, std::int32_t rows)
    : pictures_(std::move(pictures)), walls_(std::move(wallNumbers)), columns_(columns), rows_(rows) {
  // walls_ is padded with 0 (no wall) or cut to exactly columns * rows entries, the size WallAt
  // indexes into.
  walls_.resize(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_));
}

TArenaWorld TArenaWorld::FromMapFile(std::shared_ptr<const TWorldPictures> pictures, const std::string& path) {
  struct TPlaced {
    std::int32_t Column, Row, Number;
  };
  std::vector<TPlaced> placed;
  std::int32_t columns = 0, rows = 0;
  // The map's size is the largest column and row seen plus one; a file with no walls gives a 0 by
  // 0 map.
  ReadLevelMapFile(path, [&](std::int32_t column, std::int32_t row, int number) {
    placed.push_back({column, row, number});
    columns = std::max(columns, column + 1);
    rows = std::max(rows, row + 1);
  });
  std::vector<std::int32_t> walls(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), 0);
  // Where two entries name the same tile, the later one wins.
  for (const TPlaced& p : placed) walls[static_cast<std::size_t>(p.Row) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(p.Column)] = p.Number;
  return TArenaWorld(std::move(pictures), std::move(walls), columns, rows);
}

std::int32_t TArenaWorld::WallAt(std::int32_t column, std::int32_t row) const {
  // Tiles outside the map read as 0, so HitsWall treats them as open.
  if (column < 0 || row < 0 || column >= columns_ || row >= rows_) return 0;
  return walls_[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(column)];
}

bool TArenaWorld::HitsWall(TPoint at) const {
  const TMask& vehicle = pictures_->Vehicle;
  // Rounds toward negative infinity, so pixel -1 falls in tile -1 rather than tile 0.
  const auto tile = [](std::int32_t v) { return (v >= 0 ? v : v - kTileSize + 1) / kTileSize; };
  for (std::int32_t row = tile(at.Y); row <= tile(at.Y + vehicle.Height - 1); ++row)
    for (std::int32_t column = tile(at.X); column <= tile(at.X + vehicle.Width - 1); ++column) {
      const std::int32_t number = WallAt(column, row);
      // Only numbers 1 to 32 have a mask in Walls.
      if (number <= 0 || number > 32) continue;
      if (MasksMeet(vehicle, at, pictures_->Walls[static_cast<std::size_t>(number)], TPoint{column * kTileSize, row * kTileSize}))
        return true;
    }
  return false;
}

void TArenaWorld::AddSegment(const TSegment& segment) {
  const std::int32_t x = TruncCoord(segment.X), y = TruncCoord(segment.Y);
  const std::int32_t cx = (x >= 0 ? x : x - kCell + 1) / kCell, cy = (y >= 0 ? y : y - kCell + 1) / kCell;
  // The index is taken before the push, so it equals the segment's position in segments_.
  cells_[CellKey(cx, cy)].push_back(static_cast<std::uint32_t>(segments_.size()));
  segments_.push_back(segment);
}

void TArenaWorld::RemoveSegmentsAfter(std::uint8_t owner, std::uint32_t tick) {
  std::vector<TSegment> kept;
  for (const TSegment& s : segments_)
    if (s.Owner != owner || s.Tick <= tick) kept.push_back(s);
  // When nothing was removed the index is left as it is.
  if (kept.size() == segments_.size()) return;
  // Removing segments shifts the positions the cell lists refer to, so the whole index is rebuilt
  // from the kept segments, in their original order.
  ClearSegments();
  for (const TSegment& s : kept) AddSegment(s);
}

void TArenaWorld::ClearSegments() {
  segments_.clear();
  cells_.clear();
}

void TArenaWorld::StepUnjudged(std::uint8_t player, TRun& run, TSteer steer) {
  const TTrailDrop drop = StepVehicle(run.Vehicle, steer);
  run.Steers.push_back(steer);
  // The steering is pushed first, so run.Ticks() is the tick just stepped, matching Steers[t - 1]
  // for tick t.
  if (drop.Laid) AddSegment(TSegment{player, run.Ticks(), drop.X, drop.Y});
}

double TArenaWorld::ExplosionX(const TVehicleState& v) const {
  return ExplosionLeft(v.X, pictures_->Vehicle.Width, pictures_->BoomWidth);
}

double TArenaWorld::ExplosionY(const TVehicleState& v) const {
  return ExplosionTop(v.Y, pictures_->Vehicle.Height, pictures_->BoomHeight);
}

}  // namespace quellrun
