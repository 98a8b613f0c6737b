// SPDX-License-Identifier: GPL-3.0-or-later
// dx_sprite_index.h -- the sprite engine's spatial index: a grid of cells over the root's
// childless children by their place, which answers, in tree or paint order, the children whose
// rectangles can overlap a screen rectangle.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/geometry.h"

namespace quellrun {

class TSprite;

// The children of the root fall in two groups. A childless child of a sane place and size
// stands in the grid: in every 64-pixel cell that its rectangle, relative to the root, can
// reach. Every other child (one with children, of no or a huge size, far out, or whose
// bounds do not follow its place) is visited by every query. Queries map their screen
// rectangle through the root's position and widen it by two pixels, so that truncation
// toward zero can never hide a sprite; the caller decides with the exact rectangles.
//
// The engine tells the index of every change: a child made or freed, a write to the place or
// size of a child, a child's first child or last child gone, a new depth, and a move of the
// root itself. Version() counts the changes that can change an answer.
class TSpriteIndex {
 public:
  // A child of the root that was just made (and entered the root's paint order), or freed.
  void Add(TSprite& sprite);
  void Remove(TSprite& sprite);
  // A child of the root whose place, size or children changed.
  void Place(TSprite& sprite);
  // A child of the root that entered the root's paint order anew (its depth changed).
  void Reorder(TSprite& sprite);
  // The root moved: every answer in screen coordinates moves with it.
  void RootMoved() { ++version_; }
  std::uint64_t Version() const { return version_; }

  // The children whose bounds can overlap screen rectangle q with the root at (rootX, rootY)
  // and whose creation serial is above `after`, in creation order, into out. False when the
  // index cannot answer (a rectangle or a root position too large, an inverted rectangle):
  // the caller walks every child.
  bool HitCandidates(const TRect& q, double rootX, double rootY, std::uint64_t after,
                     std::vector<TSprite*>& out) const;
  // The children whose bounds can overlap q, in the root's paint order, into out; false as
  // above.
  bool PaintCandidates(const TRect& q, double rootX, double rootY, std::vector<TSprite*>& out);

 private:
  struct TEntry {
    TSprite* Sprite = nullptr;
    std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;  // as placed, relative to the root
    std::uint32_t Order = 0;                               // the sprite's paint-order entry
  };
  struct TOrderEntry {
    TSprite* Sprite = nullptr;  // null once freed or reordered
    std::int32_t Depth = 0;
  };
  // A query's rectangle relative to the root, widened; right and bottom exclusive.
  struct TLocalRect {
    std::int64_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  };

  static bool Local(const TRect& q, double rootX, double rootY, TLocalRect& out);
  static bool Passes(const TEntry& e, const TLocalRect& r) {
    return e.Left < r.Right && e.Right + 1 > r.Left && e.Top < r.Bottom && e.Bottom + 1 > r.Top;
  }
  static std::uint64_t CellKey(std::int64_t cx, std::int64_t cy) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(cx)) << 32) | static_cast<std::uint32_t>(cy);
  }
  // Calls f(cell entries) for every existing cell that r reaches.
  template <typename F>
  void ForCells(const TLocalRect& r, F&& f) const;
  void EnterGrid(TSprite& sprite);
  void LeaveGrid(TSprite& sprite);
  void EnterOthers(TSprite& sprite);
  void LeaveOthers(TSprite& sprite);
  std::uint32_t NewOrder(TSprite& sprite);
  void CompactOrder();

  std::unordered_map<std::uint64_t, std::vector<TEntry>> cells_;
  std::vector<TSprite*> others_;     // children outside the grid, in creation order
  std::vector<TOrderEntry> order_;   // by entry into the paint order, oldest first
  std::size_t liveOrder_ = 0;        // entries of order_ that hold a sprite
  std::vector<std::uint64_t> marks_;  // the paint query's bit per order_ entry
  std::vector<std::pair<std::int32_t, std::vector<TSprite*>>> depths_;  // the paint query's groups
  std::uint64_t version_ = 0;
};

}  // namespace quellrun
