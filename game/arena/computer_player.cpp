// SPDX-License-Identifier: GPL-3.0-or-later
// computer_player.cpp -- the opponent's search. For each steering of the next few ticks, a
// beam of the most promising states, stepped by the game's own rule through the planning
// grid, steering held a few ticks at a time, tells how long the vehicle can keep driving;
// the ground it can reach from the best of them (first, against rivals) tells where it is
// worth going. The plan is followed for a few ticks and checked each tick; the next tick is
// checked once more by the hit rule itself.
#include "game/arena/computer_player.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "engine/core/cos_table.h"
#include "game/arena/planning_grid.h"
#include "game/maps/map_facts.h"

namespace quellrun {

struct TPlayStyle {
  std::int32_t Step;         // ticks a state of the search holds one steering
  std::int32_t Levels;       // steps looked ahead
  std::size_t Beam;          // states kept at each step, for each first steering
  std::int32_t ReplanEvery;  // ticks a plan is followed before the next search
  std::size_t Finals;        // states of the last step whose ground is counted (0: none)
  bool Rivals;               // the ground counted is the ground reached before any rival
  bool Predict;              // rivals are expected to drive straight on, laying their trail
  std::int32_t Swerve;       // ... and may turn either way for this many ticks
  std::uint32_t Lag;         // ticks before a new segment is seen
  std::uint32_t Noise;       // random spread added to a first steering's worth
  bool Reflex;               // the next tick checked by the hit rule itself
  bool Follow;               // keeps walls and trails close on one side, spiralling inwards
  std::int32_t Keep;         // ... this many free corner positions off
  std::int32_t Front;        // ... turning away from what comes up this far ahead
  std::int32_t Spare;        // first steerings whose ground is short of the most by less than
                             // 1/Spare of the open blocks count as good as the best
};

struct TComputerPlayer::TNode {
  TVehicleState Vehicle;
  std::int32_t Parent = -1;
  TSteer Steer = TSteer::Straight;
  std::int32_t Promise = 0;
};

struct TComputerPlayer::TGroup {
  TSteer First = TSteer::Straight;
  std::int32_t Survived = 0;     // ticks the best path of the group drives
  std::int32_t Best = -1;        // its last node
  std::int32_t Ground = 0;       // the ground counted from it
  std::int32_t Worth = 0;        // what breaks ties
  std::vector<std::int32_t> Finals;
};

namespace {

// Weak: 24 ticks ahead, trails seen 9 ticks late, a plan kept for 8 ticks, whims, and no
// last look before each tick.
constexpr TPlayStyle kWeakStyle{6, 4, 2, 8, 0, false, false, 0, 9, 24, false, false, 12, 136, 10};
// Medium: 42 ticks ahead, the larger free region, walls followed; rivals' trails are seen
// only once laid.
constexpr TPlayStyle kMediumStyle{6, 7, 4, 3, 2, false, false, 0, 0, 0, true, true, 12, 136, 10};
// Strong: 60 ticks ahead with a wider search, rivals expected to drive on or turn either
// way, and the ground it reaches before them; its laps lie closer, and it turns from what
// lies ahead later, so that corners waste less; it counts the ground from the four best end
// states of each first steering, and keeps to its laps unless they cost a quarter of the
// open ground.
constexpr TPlayStyle kStrongStyle{5, 12, 8, 3, 4, true, true, 40, 0, 0, true, true, 8, 90, 4};

// A vehicle cannot meet its own segments within this many ticks: the quickest way back, a
// full circle, takes longer (the first touch comes after 78 ticks).
constexpr std::int32_t kOwnTrailOutOfReach = 72;
static_assert(kWeakStyle.Step * kWeakStyle.Levels <= kOwnTrailOutOfReach);
static_assert(kMediumStyle.Step * kMediumStyle.Levels <= kOwnTrailOutOfReach);
static_assert(kStrongStyle.Step * kStrongStyle.Levels <= kOwnTrailOutOfReach);

// Pixels between the states a search keeps, where it can.
constexpr double kSpread = 40;

// Ticks the trail lags behind the vehicle (it is laid 40 pixels back).
constexpr std::size_t kTrailLag = 5;

constexpr std::uint8_t kNobody = 0, kMine = 1, kTheirs = 2, kSealed = 3, kShared = 4;
constexpr std::uint32_t kNever = std::numeric_limits<std::uint32_t>::max();
constexpr TSteer kSteers[] = {TSteer::Straight, TSteer::Left, TSteer::Right};

}  // namespace

TComputerPlayer::TComputerPlayer(std::uint8_t self, TStrength strength, std::uint32_t seed)
    : self_(self), strength_(strength), random_(0x9E3779B97F4A7C15ull ^ (std::uint64_t{seed} << 8) ^ self) {
  style_ = strength == TStrength::Weak ? &kWeakStyle : strength == TStrength::Medium ? &kMediumStyle : &kStrongStyle;
}

TComputerPlayer::~TComputerPlayer() = default;
TComputerPlayer::TComputerPlayer(TComputerPlayer&&) noexcept = default;
TComputerPlayer& TComputerPlayer::operator=(TComputerPlayer&&) noexcept = default;

std::uint32_t TComputerPlayer::Random() {
  // splitmix64: the same numbers on every machine.
  std::uint64_t z = (random_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return static_cast<std::uint32_t>((z ^ (z >> 31)) >> 32);
}

TSteer TComputerPlayer::Decide(const TArenaWorld& world, const TVehicleState& self, std::uint32_t tick,
                               std::span<const TRival> rivals) {
  Sync(world, tick);
  if (plan_.empty() || tick < planStart_ || tick - planStart_ >= static_cast<std::uint32_t>(style_->ReplanEvery) ||
      !PlanHolds(self, tick))
    Replan(self, tick, rivals);
  const TSteer wanted = plan_[tick - planStart_];
  lastTick_ = tick;
  return Reflex(world, self, tick, wanted);
}

void TComputerPlayer::Prepare(const TArenaWorld& world) {
  std::uint64_t print = 1469598103934665603ull;
  const auto mix = [&](std::int64_t v) { print = (print ^ static_cast<std::uint64_t>(v)) * 1099511628211ull; };
  mix(world.Columns());
  mix(world.Rows());
  for (std::int32_t row = 0; row < world.Rows(); ++row)
    for (std::int32_t column = 0; column < world.Columns(); ++column) mix(world.WallAt(column, row));
  if (grid_ && print == wallsPrint_) return;
  grid_ = std::make_unique<TPlanningGrid>(world);
  // The walls by tile: 1 for a wall, 2 for one joined to the map's edge.
  wallColumns_ = world.Columns();
  wallRows_ = world.Rows();
  walls_.assign(static_cast<std::size_t>(wallColumns_) * static_cast<std::size_t>(wallRows_), 0);
  std::vector<std::int32_t> wave;
  for (std::int32_t row = 0; row < wallRows_; ++row)
    for (std::int32_t column = 0; column < wallColumns_; ++column) {
      if (world.WallAt(column, row) == 0) continue;
      const bool edge = row == 0 || column == 0 || row == wallRows_ - 1 || column == wallColumns_ - 1;
      walls_[static_cast<std::size_t>(row * wallColumns_ + column)] = edge ? 2 : 1;
      if (edge) wave.push_back(row * wallColumns_ + column);
    }
  while (!wave.empty()) {
    const std::int32_t tile = wave.back();
    wave.pop_back();
    for (std::int32_t dr = -1; dr <= 1; ++dr)
      for (std::int32_t dc = -1; dc <= 1; ++dc) {
        const std::int32_t row = tile / wallColumns_ + dr, column = tile % wallColumns_ + dc;
        if (row < 0 || column < 0 || row >= wallRows_ || column >= wallColumns_) continue;
        std::uint8_t& wall = walls_[static_cast<std::size_t>(row * wallColumns_ + column)];
        if (wall != 1) continue;
        wall = 2;
        wave.push_back(row * wallColumns_ + column);
      }
  }
  wallsPrint_ = print;
  const auto cells = static_cast<std::size_t>(grid_->Columns()) * static_cast<std::size_t>(grid_->Rows());
  danger_.assign(cells, kNever);
  dangerCells_.clear();
  seen_.assign(cells, 0);
  owner_.assign(cells, kNobody);
  layer_.assign(cells, 0);
  counts_ = 0;
  synced_ = 0;
}

void TComputerPlayer::Sync(const TArenaWorld& world, std::uint32_t tick) {
  if (!grid_ || tick <= lastTick_) {  // a new round
    Prepare(world);
    grid_->ClearSegments();
    synced_ = 0;
    plan_.clear();
    newRound_ = true;
  }
  // Segments are only ever appended during a round; where the judge took some back, the last
  // one counted is no longer where it was: count them all again.
  const std::vector<TSegment>& segments = world.Segments();
  if (synced_ > 0 && (synced_ > segments.size() || segments[synced_ - 1] != lastSynced_)) {
    grid_->ClearSegments();
    synced_ = 0;
  }
  while (synced_ < segments.size() && segments[synced_].Tick + style_->Lag <= tick) grid_->AddSegment(segments[synced_++]);
  if (synced_ > 0) lastSynced_ = segments[synced_ - 1];
}

bool TComputerPlayer::Survives(const TVehicleState& v, std::uint32_t tick) const {
  const std::int32_t x = TruncCoord(v.X), y = TruncCoord(v.Y);
  if (!grid_->Free(x, y)) return false;
  if (dangerCells_.empty()) return true;
  const std::int32_t cell = grid_->CellOf(x, y);
  return cell < 0 || danger_[static_cast<std::size_t>(cell)] > tick;
}

std::int32_t TComputerPlayer::Hold(TVehicleState& v, TSteer steer, std::int32_t ticks, std::uint32_t tick) const {
  for (std::int32_t i = 0; i < ticks; ++i) {
    StepVehicle(v, steer);
    if (!Survives(v, tick + static_cast<std::uint32_t>(i))) return i;
  }
  return ticks;
}

std::int32_t TComputerPlayer::Promise(const TVehicleState& v) const {
  // Room around the state and room ahead of it.
  const TPlanningGrid& grid = *grid_;
  const double ahead = 48;
  const std::int32_t here = grid.CellOf(v.X, v.Y);
  const std::int32_t there = grid.CellOf(v.X + ahead * TableCos(v.Turn), v.Y + ahead * TableSin(v.Turn));
  return grid.Clearance(here) + 2 * grid.Clearance(there);
}

void TComputerPlayer::Search(TGroup& group, TSteer first) {
  const std::int32_t step = style_->Step;
  const TPlanningGrid& grid = *grid_;
  group.First = first;
  group.Survived = 0;
  group.Finals.clear();
  TNode start;
  start.Vehicle = root_;
  start.Steer = first;
  const std::int32_t driven = Hold(start.Vehicle, first, step, planStart_);
  if (driven < step) {
    group.Survived = driven;
    return;
  }
  start.Promise = Promise(start.Vehicle);
  nodes_.push_back(start);
  beam_.assign(1, static_cast<std::int32_t>(nodes_.size() - 1));
  group.Best = beam_[0];
  group.Survived = step;
  for (std::int32_t level = 1; level < style_->Levels; ++level) {
    const std::uint32_t tick = planStart_ + static_cast<std::uint32_t>(level * step);
    next_.clear();
    for (const std::int32_t parent : beam_)
      for (const TSteer steer : kSteers) {
        TNode child;
        child.Vehicle = nodes_[static_cast<std::size_t>(parent)].Vehicle;
        child.Parent = parent;
        child.Steer = steer;
        const std::int32_t d = Hold(child.Vehicle, steer, step, tick);
        if (d < step) {
          if (level * step + d > group.Survived) {
            group.Survived = level * step + d;
            group.Best = parent;
          }
          continue;
        }
        // One state for each cell and heading: others there have the same future.
        const std::int32_t cell = grid.CellOf(child.Vehicle.X, child.Vehicle.Y);
        const std::int32_t heading = (child.Vehicle.Turn & 255) / 8;
        const auto same = std::find_if(next_.begin(), next_.end(), [&](std::int32_t n) {
          const TVehicleState& o = nodes_[static_cast<std::size_t>(n)].Vehicle;
          return grid.CellOf(o.X, o.Y) == cell && (o.Turn & 255) / 8 == heading;
        });
        if (same != next_.end()) continue;
        child.Promise = Promise(child.Vehicle);
        nodes_.push_back(child);
        next_.push_back(static_cast<std::int32_t>(nodes_.size() - 1));
      }
    if (next_.empty()) break;
    std::stable_sort(next_.begin(), next_.end(), [&](std::int32_t a, std::int32_t b) {
      return nodes_[static_cast<std::size_t>(a)].Promise > nodes_[static_cast<std::size_t>(b)].Promise;
    });
    // The most promising state of each heading first, so that a narrow way out is kept
    // beside the roomy places; then the most promising spread apart; then the rest.
    beam_.clear();
    std::uint32_t headings = 0;
    for (const std::int32_t n : next_) {
      if (beam_.size() == style_->Beam) break;
      const std::uint32_t octant = 1u << ((nodes_[static_cast<std::size_t>(n)].Vehicle.Turn + 16) & 255) / 32;
      if ((headings & octant) != 0) continue;
      headings |= octant;
      beam_.push_back(n);
    }
    for (const std::int32_t n : next_) {
      if (beam_.size() == style_->Beam) break;
      if (std::find(beam_.begin(), beam_.end(), n) != beam_.end()) continue;
      const TVehicleState& v = nodes_[static_cast<std::size_t>(n)].Vehicle;
      const bool apart = std::all_of(beam_.begin(), beam_.end(), [&](std::int32_t b) {
        const TVehicleState& o = nodes_[static_cast<std::size_t>(b)].Vehicle;
        return (o.X - v.X) * (o.X - v.X) + (o.Y - v.Y) * (o.Y - v.Y) >= kSpread * kSpread;
      });
      if (apart) beam_.push_back(n);
    }
    for (const std::int32_t n : next_) {
      if (beam_.size() == style_->Beam) break;
      if (std::find(beam_.begin(), beam_.end(), n) == beam_.end()) beam_.push_back(n);
    }
    group.Survived = (level + 1) * step;
    group.Best = beam_[0];
  }
  group.Finals.assign(beam_.begin(), beam_.begin() + static_cast<std::ptrdiff_t>(std::min(beam_.size(), style_->Finals)));
}

std::vector<TSteer> TComputerPlayer::PathTo(std::int32_t node) const {
  std::vector<TSteer> path;
  for (std::int32_t n = node; n >= 0; n = nodes_[static_cast<std::size_t>(n)].Parent)
    path.insert(path.end(), static_cast<std::size_t>(style_->Step), nodes_[static_cast<std::size_t>(n)].Steer);
  std::reverse(path.begin(), path.end());
  return path;
}

void TComputerPlayer::MapPassages() {
  // A block is open when all four of its cells are free: a count of ground passes no gap
  // narrower than a block.
  const TPlanningGrid& grid = *grid_;
  const std::int32_t columns = grid.BlockColumns(), rows = grid.BlockRows(), cells = grid.Columns();
  passage_.assign(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), 0);
  openBlocks_ = 0;
  for (std::int32_t r = 0; r < rows; ++r)
    for (std::int32_t c = 0; c < columns; ++c) {
      const std::int32_t top = 2 * r * cells + 2 * c;
      const bool open = grid.CellFree(top) && grid.CellFree(top + 1) && grid.CellFree(top + cells) && grid.CellFree(top + cells + 1);
      passage_[static_cast<std::size_t>(r * columns + c)] = open;
      openBlocks_ += open;
    }
}

std::int32_t TComputerPlayer::Ground(const std::vector<TSteer>& path, std::span<const TRival> rivals) {
  const TPlanningGrid& grid = *grid_;
  const std::uint32_t count = ++counts_;
  const std::int32_t columns = grid.BlockColumns(), rows = grid.BlockRows(), blocks = columns * rows;
  const auto mark = [&](std::int32_t block, std::uint8_t owner, std::uint32_t layer) {
    seen_[static_cast<std::size_t>(block)] = count;
    owner_[static_cast<std::size_t>(block)] = owner;
    layer_[static_cast<std::size_t>(block)] = layer;
  };
  const auto unseen = [&](std::int32_t block) { return seen_[static_cast<std::size_t>(block)] != count; };
  // The trail the path lays closes every block it reaches into, as a segment closes every
  // block it reaches into; so does the trail laid just after the path, along its last ticks.
  const TReachShape& shape = grid.SegmentShape(self_);
  TVehicleState v = root_, after;
  const std::int32_t size = TPlanningGrid::kBlock, o = grid.Origin();
  // A block is sealed from the step of the count when its first segment is laid: a rival
  // may pass it before.
  const auto seal = [&](const TTrailDrop& drop, std::uint32_t step) {
    const std::int32_t dx = TruncCoord(drop.X), dy = TruncCoord(drop.Y);
    for (std::int32_t r = std::max(0, (dy + shape.Top - o) / size); r <= std::min(rows - 1, (dy + shape.Bottom() - o) / size); ++r)
      for (std::int32_t c = std::max(0, (dx + shape.Left - o) / size); c <= std::min(columns - 1, (dx + shape.Right - o) / size); ++c)
        if (unseen(r * columns + c)) mark(r * columns + c, kSealed, step);
  };
  for (std::size_t i = 0; i < path.size() + kTrailLag; ++i) {
    if (i == path.size()) after = v;
    const TTrailDrop drop = StepVehicle(i < path.size() ? v : after, i < path.size() ? path[i] : TSteer::Straight);
    if (drop.Laid) seal(drop, static_cast<std::uint32_t>(i / 4));
  }
  frontier_.clear();
  if (style_->Rivals)
    for (const TRival& rival : rivals) {
      const std::int32_t block = grid.BlockOf(rival.Vehicle.X, rival.Vehicle.Y);
      if (rival.Player == self_ || block < 0 || !unseen(block)) continue;
      mark(block, kTheirs, 0);
      frontier_.push_back(block);
    }
  // Blocks of 32 pixels at 8 pixels a tick: the path's end is reached a step every four
  // ticks later than the rivals' places.
  const auto delay = static_cast<std::uint32_t>(path.size() / 4);
  const std::int32_t mine = grid.BlockOf(v.X, v.Y);
  std::int32_t counted[5] = {};
  for (std::uint32_t layer = 0;; ++layer) {
    if (layer == delay && mine >= 0 && (unseen(mine) || owner_[static_cast<std::size_t>(mine)] == kSealed)) {
      mark(mine, kMine, layer);
      frontier_.push_back(mine);
    }
    if (frontier_.empty() && layer >= delay) break;
    reached_.clear();
    for (const std::int32_t block : frontier_) {
      const std::uint8_t owner = owner_[static_cast<std::size_t>(block)];
      if (owner == kShared) continue;
      ++counted[owner];
      for (const std::int32_t n : {block - 1, block + 1, block - columns, block + columns}) {
        if (n < 0 || n >= blocks || passage_[static_cast<std::size_t>(n)] == 0) continue;
        if (unseen(n) || (owner == kTheirs && owner_[static_cast<std::size_t>(n)] == kSealed && layer + 1 < layer_[static_cast<std::size_t>(n)])) {
          mark(n, owner, layer + 1);
          reached_.push_back(n);
        } else if (const std::uint8_t other = owner_[static_cast<std::size_t>(n)];
                   (other == kMine || other == kTheirs) && other != owner && layer_[static_cast<std::size_t>(n)] == layer + 1) {
          owner_[static_cast<std::size_t>(n)] = kShared;  // reached by both in the same step: nobody's
        }
      }
    }
    frontier_.swap(reached_);
  }
  return counted[kMine] - (style_->Rivals ? counted[kTheirs] : 0);
}

std::int32_t TComputerPlayer::Room(double x, double y, std::int32_t heading, std::int32_t range) const {
  const double dx = 4 * TableCos(heading), dy = 4 * TableSin(heading);
  std::int32_t room = 0;
  for (; room < range; room += 4) {
    x += dx;
    y += dy;
    if (!grid_->Free(x, y)) break;
  }
  return room;
}

TSteer TComputerPlayer::Wish(const TVehicleState& v, std::uint32_t tick) {
  // Keep the nearest wall or trail on the chosen side, a little way off, and turn away from
  // what comes up ahead: laps laid so, each beside the last, leave no strips too narrow to
  // use. Distances are free corner positions, measured beside a point a little ahead.
  constexpr std::int32_t kRange = 160, kAhead = 64;
  const std::int32_t keep = style_->Keep, front = style_->Front;
  constexpr std::uint32_t kHalfTurn = 128 / kTurnPerTick;
  const TSteer toward = followSide_;
  const TSteer away = toward == TSteer::Left ? TSteer::Right : TSteer::Left;
  if (Room(v.X, v.Y, v.Turn, front) < front) return away;
  const double ax = v.X + kAhead * TableCos(v.Turn), ay = v.Y + kAhead * TableSin(v.Turn);
  const std::int32_t beside = Room(ax, ay, AddHeading(v.Turn, toward == TSteer::Left ? -64 : 64), kRange);
  // Round the end of a wall, for half a turn at most; with none in sight, straight on.
  if (beside >= kRange) return tick - sideSeen_ <= kHalfTurn ? toward : TSteer::Straight;
  sideSeen_ = tick;
  if (beside > keep + 4) return toward;
  if (beside < keep - 4) return away;
  return TSteer::Straight;
}

void TComputerPlayer::PredictRivals(std::uint32_t tick, std::span<const TRival> rivals) {
  for (const std::int32_t cell : dangerCells_) danger_[static_cast<std::size_t>(cell)] = kNever;
  dangerCells_.clear();
  if (!style_->Predict) return;
  const std::int32_t horizon = style_->Step * style_->Levels;
  const TPlanningGrid& grid = *grid_;
  const double reach = 2.0 * horizon * kVehicleSpeed + 64;
  const std::int32_t size = TPlanningGrid::kCell, half = size / 2, o = grid.Origin();
  for (const TRival& rival : rivals) {
    if (rival.Player == self_) continue;
    const double dx = rival.Vehicle.X - root_.X, dy = rival.Vehicle.Y - root_.Y;
    if (dx * dx + dy * dy > reach * reach) continue;
    const TReachShape& shape = grid.SegmentShape(rival.Player);
    // Straight on to the horizon; turning either way for a while, until it would hit.
    for (const TSteer steer : kSteers) {
      if (steer != TSteer::Straight && style_->Swerve == 0) break;
      TVehicleState v = rival.Vehicle;
      for (std::int32_t k = 1; k <= (steer == TSteer::Straight ? horizon : style_->Swerve); ++k) {
        const TTrailDrop drop = StepVehicle(v, steer);
        if (steer != TSteer::Straight && !grid.Free(v.X, v.Y)) break;
        if (!drop.Laid) continue;
        const std::int32_t x = TruncCoord(drop.X), y = TruncCoord(drop.Y);
        const std::uint32_t when = tick - 1 + static_cast<std::uint32_t>(k);
        for (std::int32_t r = std::max(0, (y + shape.Top - o) / size); r <= std::min(grid.Rows() - 1, (y + shape.Bottom() - o) / size); ++r)
          for (std::int32_t c = std::max(0, (x + shape.Left - o) / size); c <= std::min(grid.Columns() - 1, (x + shape.Right - o) / size); ++c) {
            if (!shape.Touches(o + c * size + half - x, o + r * size + half - y)) continue;
            const auto cell = static_cast<std::size_t>(r * grid.Columns() + c);
            if (danger_[cell] == kNever) dangerCells_.push_back(static_cast<std::int32_t>(cell));
            danger_[cell] = std::min(danger_[cell], when);
          }
      }
    }
  }
}

void TComputerPlayer::Replan(const TVehicleState& self, std::uint32_t tick, std::span<const TRival> rivals) {
  root_ = self;
  planStart_ = tick;
  if (newRound_) {
    // Follow the side where the map's outer walls lie, so that laps close inwards; where
    // both sides or neither meet them, the side where the walls are nearer.
    const auto look = [&](std::int32_t turn, bool& outer) {
      const double dx = 8 * TableCos(AddHeading(self.Turn, turn)), dy = 8 * TableSin(AddHeading(self.Turn, turn));
      double x = self.X + 20, y = self.Y + 19;
      for (std::int32_t d = 0; d < 8192; d += 8, x += dx, y += dy) {
        const std::int32_t column = static_cast<std::int32_t>(std::floor(x / kTileSize)), row = static_cast<std::int32_t>(std::floor(y / kTileSize));
        if (column < 0 || row < 0 || column >= wallColumns_ || row >= wallRows_) {
          outer = true;
          return d;
        }
        const std::uint8_t wall = walls_[static_cast<std::size_t>(row * wallColumns_ + column)];
        if (wall != 0) {
          outer = wall == 2;
          return d;
        }
      }
      outer = false;
      return 8192;
    };
    bool leftOuter = false, rightOuter = false;
    const std::int32_t left = look(-64, leftOuter), right = look(64, rightOuter);
    if (leftOuter != rightOuter)
      followSide_ = leftOuter ? TSteer::Left : TSteer::Right;
    else
      followSide_ = left < right ? TSteer::Left : right < left ? TSteer::Right : (Random() & 1) ? TSteer::Left : TSteer::Right;
    newRound_ = false;
    sideSeen_ = 0;
  }
  PredictRivals(tick, rivals);
  MapPassages();
  nodes_.clear();
  std::array<TGroup, 3> groups;
  std::int32_t longest = 0;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    Search(groups[g], kSteers[g]);
    longest = std::max(longest, groups[g].Survived);
  }
  // Of the first steerings that drive longest, those whose ground is near the most; of
  // them, the wished one, or the nearest to it.
  std::int32_t bestGround = std::numeric_limits<std::int32_t>::min();
  for (TGroup& group : groups) {
    if (group.Survived < longest || group.Best < 0) continue;
    for (const std::int32_t node : group.Finals) {
      const std::int32_t ground = Ground(PathTo(node), rivals);
      if (node == group.Finals.front() || ground > group.Ground) {
        group.Ground = ground;
        group.Best = node;
      }
    }
    bestGround = std::max(bestGround, group.Ground);
  }
  const std::int32_t tolerance = std::max<std::int32_t>(2, openBlocks_ / style_->Spare);
  std::array<bool, 3> allowed{};
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const TGroup& group = groups[g];
    allowed[g] = group.Survived == longest && group.Best >= 0 && (group.Finals.empty() || group.Ground >= bestGround - tolerance);
  }
  TGroup* best = nullptr;
  if (style_->Follow) {
    const TSteer wish = Wish(self, tick);
    const TSteer other = followSide_ == TSteer::Left ? TSteer::Right : TSteer::Left;
    const std::array<TSteer, 3> order = wish == TSteer::Straight ? std::array{TSteer::Straight, followSide_, other}
                                                                 : std::array{wish, TSteer::Straight, wish == TSteer::Left ? TSteer::Right : TSteer::Left};
    for (const TSteer steer : order)
      if (allowed[static_cast<std::size_t>(steer)]) {
        best = &groups[static_cast<std::size_t>(steer)];
        break;
      }
  } else {
    for (std::size_t g = 0; g < groups.size(); ++g) {
      if (!allowed[g]) continue;
      TGroup& group = groups[g];
      group.Worth = nodes_[static_cast<std::size_t>(group.Best)].Promise;
      if (style_->Noise > 0) group.Worth += static_cast<std::int32_t>(Random() % style_->Noise);
      if (!best || group.Worth > best->Worth) best = &group;
    }
  }
  if (best == nullptr) {  // nothing drives a step: turn the way that lasts
    const TGroup* longestGroup = &groups[0];
    for (const TGroup& group : groups)
      if (group.Survived > longestGroup->Survived) longestGroup = &group;
    plan_.assign(static_cast<std::size_t>(style_->Step), longestGroup->First);
    return;
  }
  plan_ = PathTo(best->Best);
}

bool TComputerPlayer::PlanHolds(const TVehicleState& self, std::uint32_t tick) const {
  const std::size_t from = tick - planStart_;
  if (from >= plan_.size()) return false;
  TVehicleState v = self;
  const std::size_t until = std::min(plan_.size(), from + 12);
  for (std::size_t i = from; i < until; ++i) {
    StepVehicle(v, plan_[i]);
    if (!Survives(v, planStart_ + static_cast<std::uint32_t>(i))) return false;
  }
  return true;
}

TSteer TComputerPlayer::Reflex(const TArenaWorld& world, const TVehicleState& self, std::uint32_t tick, TSteer wanted) const {
  if (!style_->Reflex) return wanted;
  {
    TVehicleState v = self;
    StepVehicle(v, wanted);
    if (!world.Hits(v.X, v.Y, tick)) return wanted;
  }
  // The plan runs into something the planning grid did not show: take the steering that
  // lasts longest by the hit rule itself.
  TSteer best = wanted;
  std::int32_t longest = 0;
  for (const TSteer steer : kSteers) {
    TVehicleState v = self;
    std::int32_t n = 0;
    for (; n < 10; ++n) {
      StepVehicle(v, steer);
      if (world.Hits(v.X, v.Y, tick + static_cast<std::uint32_t>(n))) break;
    }
    if (n > longest) {
      longest = n;
      best = steer;
    }
  }
  return best;
}

}  // namespace quellrun
