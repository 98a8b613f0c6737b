// SPDX-License-Identifier: GPL-3.0-or-later
// arena_world.h -- the shared arena's world as every machine computes it, without a display:
// the map's walls, every trail segment with its owner and the tick it was laid, each
// player's run stepped by the rules from its steering, and the hit rule. A vehicle hits what
// one of its solid pixels meets, as the sprite engine's pixel test finds it; a trail
// segment's pattern, and so its shape, follows the ticks since it was laid, so every machine
// sees the same shape at the same tick.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/geometry.h"
#include "game/rules.h"

namespace quellrun {

class TCustomDXImageList;

// The solid pixels of one pattern of a picture, a row of at most 64 a word (bit x: column x).
struct TMask {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::vector<std::uint64_t> Rows;
  bool Solid(std::int32_t x, std::int32_t y) const {
    return x >= 0 && y >= 0 && x < Width && y < Height && (Rows[static_cast<std::size_t>(y)] >> x & 1) != 0;
  }
};

// True when the masks, with their top-left corners at a and b, share a solid pixel.
bool MasksMeet(const TMask& a, TPoint atA, const TMask& b, TPoint atB);

// The solid pixels of the pictures the arena needs: a pixel is solid unless it equals the
// picture's transparent colour after reduction to 5-6-5, the rule of drawing and of the pixel
// test at every depth.
struct TWorldPictures {
  TMask Vehicle;
  std::array<std::array<TMask, 2>, kPlayerCount> Trail{};  // each colour's two patterns
  std::array<TMask, 33> Walls{};                            // by wall picture number, 1 to 32
  std::int32_t BoomWidth = 0;
  std::int32_t BoomHeight = 0;

  // From the game window's image lists Main and Wall as the stored layout fills them.
  static TWorldPictures From(const TCustomDXImageList& main, const TCustomDXImageList& wall);
  // From the built-in layout (the program passes assets::Find), without a window.
  static TWorldPictures BuiltIn(const std::function<std::span<const std::uint8_t>(std::string_view)>& find);
};

// Ticks a trail pattern shows before the next: the trail's animation speed at 60 ticks a
// second (0.003 patterns a millisecond), counted in ticks so that every machine agrees.
inline constexpr std::uint32_t kTrailTicksPerPattern = 20;

struct TSegment {
  std::uint8_t Owner = 0;
  std::uint32_t Tick = 0;  // the round tick it was laid in
  double X = 0;            // top-left corner, world pixels
  double Y = 0;
  bool operator==(const TSegment&) const = default;
};

// What happened to a player in the round.
enum class TFateKind : std::uint8_t { Driving = 0, Exploded = 1, Gone = 2, Out = 3 };
struct TFate {
  TFateKind Kind = TFateKind::Driving;
  std::uint32_t Tick = 0;  // the round tick it exploded or was last heard at
  bool operator==(const TFate&) const = default;
};

// One player's run in a round: its vehicle after the ticks stepped, the steering of each of
// them, and how it ended.
struct TRun {
  TVehicleState Vehicle;
  std::vector<TSteer> Steers;  // Steers[t - 1] steered tick t
  TFate Fate;
  std::uint32_t Ticks() const { return static_cast<std::uint32_t>(Steers.size()); }
  bool Driving() const { return Fate.Kind == TFateKind::Driving; }
};

class TArenaWorld {
 public:
  TArenaWorld(std::shared_ptr<const TWorldPictures> pictures, std::vector<std::int32_t> wallNumbers,
              std::int32_t columns, std::int32_t rows);
  // The walls of a map file, read as the level builder reads them.
  static TArenaWorld FromMapFile(std::shared_ptr<const TWorldPictures> pictures, const std::string& path);

  const TWorldPictures& Pictures() const { return *pictures_; }
  // The wall picture number of tile (column, row), 0 where there is none.
  std::int32_t WallAt(std::int32_t column, std::int32_t row) const;
  std::int32_t Columns() const { return columns_; }
  std::int32_t Rows() const { return rows_; }

  // Every segment, in the order laid.
  const std::vector<TSegment>& Segments() const { return segments_; }
  void AddSegment(const TSegment& segment);
  // Takes back `owner`'s segments laid after `tick` (a run the judge ended earlier).
  void RemoveSegmentsAfter(std::uint8_t owner, std::uint32_t tick);
  // A new round: no segments; the walls stay.
  void ClearSegments();

  // True when a vehicle whose corner is at (x, y) touches a wall, or a segment that
  // `deadly(segment)` lets count, at round tick `tick`.
  template <class TDeadly>
  bool Hits(double x, double y, std::uint32_t tick, TDeadly&& deadly) const;
  bool Hits(double x, double y, std::uint32_t tick) const {
    return Hits(x, y, tick, [](const TSegment&) { return true; });
  }

  // The pattern a segment laid at `laid` shows at round tick `tick`.
  static int TrailPattern(std::uint32_t laid, std::uint32_t tick) {
    return static_cast<int>((tick - laid) / kTrailTicksPerPattern % 2);
  }

  // One tick of a run: StepVehicle with `steer`, the segment it lays added, and, when
  // `deadly` is given, the hit rule: a hit ends the run with its explosion at this tick.
  // Answers true when the run exploded in this tick.
  template <class TDeadly>
  bool Step(std::uint8_t player, TRun& run, TSteer steer, TDeadly&& deadly);
  // One tick of a run whose fate the judge decides elsewhere: no hit rule.
  void StepUnjudged(std::uint8_t player, TRun& run, TSteer steer);

  // Where a vehicle at `vehicle` explodes: the explosion's top-left corner.
  double ExplosionX(const TVehicleState& vehicle) const;
  double ExplosionY(const TVehicleState& vehicle) const;

 private:
  static constexpr std::int32_t kCell = 64;  // segment index cells, in pixels
  static std::int64_t CellKey(std::int32_t cx, std::int32_t cy) {
    return (static_cast<std::int64_t>(cy) << 32) ^ static_cast<std::uint32_t>(cx);
  }
  bool HitsWall(TPoint at) const;

  std::shared_ptr<const TWorldPictures> pictures_;
  std::vector<std::int32_t> walls_;  // columns_ * rows_, row by row
  std::int32_t columns_ = 0;
  std::int32_t rows_ = 0;
  std::vector<TSegment> segments_;
  std::unordered_map<std::int64_t, std::vector<std::uint32_t>> cells_;  // segment indices by cell
};

template <class TDeadly>
bool TArenaWorld::Hits(double x, double y, std::uint32_t tick, TDeadly&& deadly) const {
  const TPoint at{TruncCoord(x), TruncCoord(y)};
  if (HitsWall(at)) return true;
  const TMask& vehicle = pictures_->Vehicle;
  // A segment's corner lies within kCell of the cells the vehicle covers: the cells one to
  // the left and above hold segments that reach into it.
  const std::int32_t cx0 = (at.X >= 0 ? at.X : at.X - kCell + 1) / kCell - 1;
  const std::int32_t cy0 = (at.Y >= 0 ? at.Y : at.Y - kCell + 1) / kCell - 1;
  const std::int32_t cx1 = cx0 + 1 + (vehicle.Width + kCell - 1) / kCell;
  const std::int32_t cy1 = cy0 + 1 + (vehicle.Height + kCell - 1) / kCell;
  for (std::int32_t cy = cy0; cy <= cy1; ++cy)
    for (std::int32_t cx = cx0; cx <= cx1; ++cx) {
      const auto cell = cells_.find(CellKey(cx, cy));
      if (cell == cells_.end()) continue;
      for (const std::uint32_t i : cell->second) {
        const TSegment& s = segments_[i];
        if (s.Tick > tick || !deadly(s)) continue;
        const TMask& mask = pictures_->Trail[s.Owner][static_cast<std::size_t>(TrailPattern(s.Tick, tick))];
        if (MasksMeet(vehicle, at, mask, TPoint{TruncCoord(s.X), TruncCoord(s.Y)})) return true;
      }
    }
  return false;
}

template <class TDeadly>
bool TArenaWorld::Step(std::uint8_t player, TRun& run, TSteer steer, TDeadly&& deadly) {
  StepUnjudged(player, run, steer);
  if (!Hits(run.Vehicle.X, run.Vehicle.Y, run.Ticks(), deadly)) return false;
  run.Fate = TFate{TFateKind::Exploded, run.Ticks()};
  return true;
}

}  // namespace quellrun
