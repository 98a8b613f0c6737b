// SPDX-License-Identifier: GPL-3.0-or-later
// dx_sprite_index.cpp -- the grid of cells over the root's children, its upkeep on every
// change, and the candidate lists of the hit query (creation order) and the paint pass (paint order).
#include "engine/sprites/dx_sprite_index.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/sprites/dx_sprite.h"

namespace quellrun {

namespace {

constexpr int kCellShift = 6;  // 64-pixel cells: a wall, or eight trail segments across
// Places and root positions beyond this stay clear of the truncation limit of the bounds.
constexpr double kPlaceLimit = 1 << 28;
// A child larger than this goes among the others rather than into many cells.
constexpr std::int32_t kMaxIndexedSize = 8 << kCellShift;
// A query reaching more cells than this is answered by a walk over every child.
constexpr std::int64_t kMaxQueryCells = 1 << 16;

}  // namespace

bool TSpriteIndex::Local(const TRect& q, double rootX, double rootY, TLocalRect& out) {
  if (!(std::fabs(rootX) < kPlaceLimit && std::fabs(rootY) < kPlaceLimit)) return false;  // also NaN
  if (q.Left > q.Right || q.Top > q.Bottom) return false;
  // A child at local x has screen left trunc(x + rootX), within one pixel of x + rootX.
  out.Left = static_cast<std::int64_t>(std::floor(q.Left - rootX)) - 2;
  out.Top = static_cast<std::int64_t>(std::floor(q.Top - rootY)) - 2;
  out.Right = static_cast<std::int64_t>(std::ceil(q.Right - rootX)) + 2;
  out.Bottom = static_cast<std::int64_t>(std::ceil(q.Bottom - rootY)) + 2;
  const std::int64_t across = ((out.Right - 1) >> kCellShift) - (out.Left >> kCellShift) + 1;
  const std::int64_t down = ((out.Bottom - 1) >> kCellShift) - (out.Top >> kCellShift) + 1;
  return across * down <= kMaxQueryCells;
}

template <typename F>
void TSpriteIndex::ForCells(const TLocalRect& r, F&& f) const {
  for (std::int64_t cy = r.Top >> kCellShift; cy <= (r.Bottom - 1) >> kCellShift; ++cy)
    for (std::int64_t cx = r.Left >> kCellShift; cx <= (r.Right - 1) >> kCellShift; ++cx) {
      const auto it = cells_.find(CellKey(cx, cy));
      if (it != cells_.end()) f(it->second);
    }
}

// ---------------------------------------------------------------------------------------
// Upkeep

void TSpriteIndex::Add(TSprite& s) {
  s.slot_ = TSprite::TIndexSlot{};
  s.slot_.Known = true;
  s.slot_.Order = NewOrder(s);
  EnterOthers(s);  // until Place finds it a cell
  Place(s);
  ++version_;
}

void TSpriteIndex::Remove(TSprite& s) {
  if (!s.slot_.Known) return;
  if (s.slot_.InGrid)
    LeaveGrid(s);
  else
    LeaveOthers(s);
  order_[s.slot_.Order].Sprite = nullptr;
  --liveOrder_;
  s.slot_.Known = false;
  ++version_;
}

void TSpriteIndex::Place(TSprite& s) {
  if (!s.slot_.Known) return;
  const double x = s.X, y = s.Y;
  const std::int32_t w = s.Width, h = s.Height;
  const bool fits = !s.lists_ && w > 0 && h > 0 && w <= kMaxIndexedSize && h <= kMaxIndexedSize &&
                    std::fabs(x) < kPlaceLimit && std::fabs(y) < kPlaceLimit && s.BoundsFollowPlace();
  if (!fits) {
    if (s.slot_.InGrid) {
      LeaveGrid(s);
      EnterOthers(s);
      ++version_;
    }
    return;
  }
  const std::int32_t left = static_cast<std::int32_t>(std::floor(x));
  const std::int32_t top = static_cast<std::int32_t>(std::floor(y));
  if (s.slot_.InGrid) {
    if (left == s.slot_.Left && top == s.slot_.Top && left + w == s.slot_.Right && top + h == s.slot_.Bottom)
      return;  // the same cells and the same entries: no answer changes
    LeaveGrid(s);
  } else {
    LeaveOthers(s);
  }
  s.slot_.Left = left;
  s.slot_.Top = top;
  s.slot_.Right = left + w;
  s.slot_.Bottom = top + h;
  EnterGrid(s);
  ++version_;
}

void TSpriteIndex::Reorder(TSprite& s) {
  if (!s.slot_.Known) return;
  order_[s.slot_.Order].Sprite = nullptr;
  --liveOrder_;
  s.slot_.Order = NewOrder(s);
  if (s.slot_.InGrid) {
    // The entries carry the order; take the sprite out and put it back.
    LeaveGrid(s);
    EnterGrid(s);
  }
  ++version_;
}

std::uint32_t TSpriteIndex::NewOrder(TSprite& s) {
  if (order_.size() >= 2 * liveOrder_ + 1024) CompactOrder();
  order_.push_back(TOrderEntry{&s, s.depth_});
  ++liveOrder_;
  return static_cast<std::uint32_t>(order_.size() - 1);
}

void TSpriteIndex::CompactOrder() {
  std::vector<TOrderEntry> kept;
  kept.reserve(liveOrder_ + 1024);
  for (const TOrderEntry& o : order_)
    if (o.Sprite != nullptr) {
      o.Sprite->slot_.Order = static_cast<std::uint32_t>(kept.size());
      kept.push_back(o);
    }
  order_ = std::move(kept);
  for (auto& [key, entries] : cells_)
    for (TEntry& e : entries) e.Order = e.Sprite->slot_.Order;
}

void TSpriteIndex::EnterGrid(TSprite& s) {
  const TSprite::TIndexSlot& r = s.slot_;
  const TEntry entry{&s, r.Left, r.Top, r.Right, r.Bottom, r.Order};
  // The cells of the rectangle widened by one pixel to the right and below (Passes).
  for (std::int64_t cy = r.Top >> kCellShift; cy <= r.Bottom >> kCellShift; ++cy)
    for (std::int64_t cx = r.Left >> kCellShift; cx <= r.Right >> kCellShift; ++cx)
      cells_[CellKey(cx, cy)].push_back(entry);
  s.slot_.InGrid = true;
}

void TSpriteIndex::LeaveGrid(TSprite& s) {
  const TSprite::TIndexSlot& r = s.slot_;
  for (std::int64_t cy = r.Top >> kCellShift; cy <= r.Bottom >> kCellShift; ++cy)
    for (std::int64_t cx = r.Left >> kCellShift; cx <= r.Right >> kCellShift; ++cx) {
      const auto it = cells_.find(CellKey(cx, cy));
      std::vector<TEntry>& entries = it->second;
      const auto e = std::find_if(entries.begin(), entries.end(), [&](const TEntry& x) { return x.Sprite == &s; });
      *e = entries.back();  // order within a cell does not matter
      entries.pop_back();
      if (entries.empty()) cells_.erase(it);
    }
  s.slot_.InGrid = false;
}

void TSpriteIndex::EnterOthers(TSprite& s) {
  const auto at = std::upper_bound(others_.begin(), others_.end(), s.serial_,
                                   [](std::uint64_t serial, const TSprite* o) { return serial < o->serial_; });
  others_.insert(at, &s);
}

void TSpriteIndex::LeaveOthers(TSprite& s) {
  const auto at = std::lower_bound(others_.begin(), others_.end(), s.serial_,
                                   [](const TSprite* o, std::uint64_t serial) { return o->serial_ < serial; });
  others_.erase(at);
}

// ---------------------------------------------------------------------------------------
// Queries

bool TSpriteIndex::HitCandidates(const TRect& q, double rootX, double rootY, std::uint64_t after,
                                 std::vector<TSprite*>& out) const {
  TLocalRect r;
  if (!Local(q, rootX, rootY, r)) return false;
  out.clear();
  ForCells(r, [&](const std::vector<TEntry>& entries) {
    for (const TEntry& e : entries)
      if (Passes(e, r) && e.Sprite->serial_ > after) out.push_back(e.Sprite);
  });
  const auto first = std::upper_bound(others_.begin(), others_.end(), after,
                                      [](std::uint64_t serial, const TSprite* o) { return serial < o->serial_; });
  out.insert(out.end(), first, others_.end());
  // Creation order; a sprite reaching several cells comes once.
  std::sort(out.begin(), out.end(), [](const TSprite* a, const TSprite* b) { return a->serial_ < b->serial_; });
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return true;
}

bool TSpriteIndex::PaintCandidates(const TRect& q, double rootX, double rootY, std::vector<TSprite*>& out) {
  TLocalRect r;
  if (!Local(q, rootX, rootY, r)) return false;
  // One bit per paint-order entry: a sprite reaching several cells is marked once.
  marks_.assign((order_.size() + 63) / 64, 0);
  ForCells(r, [&](const std::vector<TEntry>& entries) {
    for (const TEntry& e : entries)
      if (Passes(e, r)) marks_[e.Order >> 6] |= std::uint64_t{1} << (e.Order & 63);
  });
  for (const TSprite* o : others_) marks_[o->slot_.Order >> 6] |= std::uint64_t{1} << (o->slot_.Order & 63);

  // The root's paint order is by ascending depth and, within a depth, the latest entry
  // first: the marked entries newest first, gathered by depth.
  for (auto& [depth, group] : depths_) group.clear();
  std::size_t last = 0;  // the group of the previous entry: neighbours mostly share a depth
  for (std::size_t word = marks_.size(); word-- > 0;) {
    for (std::uint64_t bits = marks_[word]; bits != 0;) {
      const int bit = 63 - std::countl_zero(bits);
      bits &= ~(std::uint64_t{1} << bit);
      const TOrderEntry& o = order_[word * 64 + static_cast<std::size_t>(bit)];
      if (last >= depths_.size() || depths_[last].first != o.Depth) {
        last = 0;
        while (last < depths_.size() && depths_[last].first != o.Depth) ++last;
        if (last == depths_.size()) depths_.emplace_back(o.Depth, std::vector<TSprite*>{});
      }
      depths_[last].second.push_back(o.Sprite);
    }
  }
  std::sort(depths_.begin(), depths_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  out.clear();
  for (const auto& [depth, group] : depths_) out.insert(out.end(), group.begin(), group.end());
  // Groups of depths no longer in use are dropped now and then.
  if (depths_.size() > 16)
    std::erase_if(depths_, [](const auto& d) { return d.second.empty(); });
  return true;
}

}  // namespace quellrun
