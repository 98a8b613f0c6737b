// SPDX-License-Identifier: GPL-3.0-or-later
// dx_sprite.h -- the sprite tree: stepping, hit queries, killing and sweeping, depth-ordered
// painting and frame animation, and the component that binds it to the display.
#pragma once
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/picture/draw_surface.h"
#include "engine/display/dx_draw.h"
#include "engine/core/engine_error.h"
#include "engine/core/geometry.h"
#include "engine/picture/image_list.h"

namespace quellrun {

// ChildAt on a sprite that has no children.
class ESpriteError : public EEngineError {
 public:
  using EEngineError::EEngineError;
};

// ChildAt with an index outside a sprite's child list.
class EListError : public EEngineError {
 public:
  using EEngineError::EEngineError;
};

inline constexpr std::string_view SSpriteListIndexError = "Index of the list exceeds the range. (%d)";
inline constexpr std::string_view SListIndexError = "List index out of bounds (%d)";

class TSprite;
class TSpriteEngine;
class TSpriteIndex;
struct TSpritePlace;

// A sprite's X, Y, Width or Height: it reads and computes like the number it holds, and every
// write tells the sprite, so that the engine's spatial index never holds a stale place. It is
// not copyable (write double x = s.X, not auto x = s.X).
template <typename T, int Field>
class TPlaceField {
 public:
  TPlaceField() = default;
  TPlaceField(const TPlaceField&) = delete;
  TPlaceField& operator=(const TPlaceField& other) { return *this = other.value_; }
  TPlaceField& operator=(T value) {
    if (!(value == value_)) {
      value_ = value;
      Changed();
    }
    return *this;
  }
  operator T() const { return value_; }
  TPlaceField& operator+=(T v) { return *this = value_ + v; }
  TPlaceField& operator-=(T v) { return *this = value_ - v; }
  TPlaceField& operator*=(T v) { return *this = value_ * v; }
  TPlaceField& operator/=(T v) { return *this = value_ / v; }

 private:
  void Changed();
  T value_{};
};

// Where a sprite is and how large: position relative to the parent, in pixels, and size.
struct TSpritePlace {
  TPlaceField<double, 0> X;
  TPlaceField<double, 1> Y;
  TPlaceField<std::int32_t, 2> Width;
  TPlaceField<std::int32_t, 3> Height;

  // Called after a write changed one of the four.
  void PlaceChanged();
};

static_assert(std::is_standard_layout_v<TSpritePlace>);

template <typename T, int Field>
void TPlaceField<T, Field>::Changed() {
  // The field finds the place it belongs to from its own offset in it.
  constexpr std::size_t offsets[] = {offsetof(TSpritePlace, X), offsetof(TSpritePlace, Y),
                                     offsetof(TSpritePlace, Width), offsetof(TSpritePlace, Height)};
  reinterpret_cast<TSpritePlace*>(reinterpret_cast<char*>(this) - offsets[Field])->PlaceChanged();
}

// A node of the sprite tree. Positions are pixels relative to the parent. Sprites are made
// with Create under a parent that owns them; they are never freed directly but killed and
// freed by the next sweep (or with their parent).
class TSprite : public TSpritePlace {
 public:
  // Makes a sprite of class T (constructed from args) as the last child of parent, inserts
  // it into the parent's paint order at depth 0, and answers it. The parent owns it.
  template <class T = TSprite, class... Args>
  static T& Create(TSprite& parent, Args&&... args) {
    auto sprite = std::make_unique<T>(std::forward<Args>(args)...);
    T& result = *sprite;
    parent.AddChild(std::move(sprite));
    return result;
  }

  TSprite() = default;
  // Frees the children, last created first; a killed sprite leaves the kill list.
  virtual ~TSprite();
  TSprite(const TSprite&) = delete;
  TSprite& operator=(const TSprite&) = delete;

  // X, Y, Width and Height come from TSpritePlace; all 0 at creation.

  TSpriteEngine* OwnerEngine() const { return engine_; }
  TSprite* ParentSprite() const { return parent_; }
  bool Killed() const { return killed_; }
  std::int32_t Depth() const { return depth_; }
  // A new depth moves the sprite in its parent's paint order: before every sprite already
  // at that depth.
  void SetDepth(std::int32_t depth);

  // Marks the sprite for the next sweep (once; a sprite outside an engine ignores it).
  void Kill();
  // Steps this sprite, then the children that existed when the pass reached it.
  void StepAll(int lagCount);
  // Runs this sprite's hit query against the whole tree; answers the number of hits.
  int FindHits();
  // Paints this sprite when it meets the target, then its children in depth order.
  void PaintAll();

  // Position in world coordinates: own position plus the parents'.
  double AbsX() const;
  double AbsY() const;
  int ChildCount() const { return lists_ ? static_cast<int>(lists_->Children.size()) : 0; }
  // Child by creation index. Raises ESpriteError without children, EListError outside.
  TSprite& ChildAt(int index) const;
  // Children in paint order (empty without children).
  class TPaintOrderView;
  TPaintOrderView PaintOrder() const;

  // Reaction of the sprite whose query runs to a sprite it hit; stop ends the query.
  virtual void HandleHit(TSprite& other, bool& stop);
  // Draws this sprite alone. It draws only: it changes nothing in the tree (no sprites made,
  // moved, resized or given a new depth), since the paint pass takes its list at the start.
  virtual void Paint();
  virtual void Step(int lagCount);
  // The screen rectangle at (AbsX, AbsY) truncated toward zero, Width x Height.
  virtual TRect GetBounds() const;
  // Fine hit test, asked only after the rectangles overlap.
  virtual bool Touches(TSprite& other);
  // True when GetBounds is the rectangle above, so that the engine's spatial index may place
  // the sprite by X, Y, Width and Height. A class whose GetBounds answers anything else
  // overrides this to answer false; the hit query and the paint pass then visit it always.
  virtual bool BoundsFollowPlace() const { return true; }

 protected:
  // Frees every child, last created first.
  void FreeChildren();

 private:
  friend class TSpriteEngine;
  friend class TSpriteIndex;
  friend struct TSpritePlace;
  struct TChildLists {
    std::vector<std::unique_ptr<TSprite>> Children;  // creation order, owned
    // The paint order kept backwards (descending depth, within a depth the earliest
    // inserted first), so that a new sprite joins near the end rather than the front.
    std::vector<TSprite*> Backwards;
  };
  // Where a child of the root stands in the engine's spatial index.
  struct TIndexSlot {
    bool Known = false;   // registered with the index
    bool InGrid = false;  // in the grid's cells; else every query visits it
    std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;  // its cells' rectangle, as placed
    std::uint32_t Order = 0;  // its entry in the index's paint-order table
  };

  void AddChild(std::unique_ptr<TSprite> child);
  void InsertByDepth(TSprite* child);
  // Takes a child out of both lists (dropping them when they empty) and hands it over.
  std::unique_ptr<TSprite> DetachChild(TSprite* child);
  // PaintAll of each child in paint order (the count read once).
  void PaintChildrenInOrder();
  // The engine's index when this sprite is a child of the root, else null.
  TSpriteIndex* RootIndex() const;

  TSpriteEngine* engine_ = nullptr;
  TSprite* parent_ = nullptr;
  std::unique_ptr<TChildLists> lists_;
  std::uint64_t serial_ = 0;  // creation order within the engine
  std::int32_t depth_ = 0;
  bool killed_ = false;
  bool root_ = false;  // the TSpriteEngine at the top of a tree
  TIndexSlot slot_;
};

// A sprite's children in paint order: ascending depth, and within a depth the latest inserted
// first. A view over the sprite's own list, valid until the children change.
class TSprite::TPaintOrderView {
 public:
  using iterator = std::reverse_iterator<TSprite* const*>;
  explicit TPaintOrderView(std::span<TSprite* const> backwards) : backwards_(backwards) {}
  iterator begin() const { return iterator(backwards_.data() + backwards_.size()); }
  iterator end() const { return iterator(backwards_.data()); }
  std::size_t size() const { return backwards_.size(); }
  bool empty() const { return backwards_.empty(); }
  TSprite* operator[](std::size_t i) const { return backwards_[backwards_.size() - 1 - i]; }
  TSprite* front() const { return backwards_.back(); }
  TSprite* back() const { return backwards_.front(); }

 private:
  std::span<TSprite* const> backwards_;
};

// A sprite that draws one pattern of a picture, optionally rotated, and animates through
// its patterns.
class TImageSprite : public TSprite {
 public:
  std::int32_t Turn = 0;  // 1/256 of a turn; only the low 8 bits count
  std::int32_t FrameCount = 0;
  bool FrameLoop = false;
  double FramePos = 0;
  double FrameStep = 0;  // frames per lag unit
  TPictureCollectionItem* ImageItem = nullptr;  // not owned
  bool PixelTest = false;

  // FramePos truncated toward zero.
  std::int32_t FrameIndex() const;

  void Paint() override;
  // The frame advance: wraps with FrameLoop, otherwise stops on the last frame.
  void Step(int lagCount) override;
  // With PixelTest and another image sprite: true when some pixel of the two current
  // patterns is solid in both where the sprites overlap.
  bool Touches(TSprite& other) override;
};

// The root of the tree: the hit query's state, the kill list, the paint target and the spatial
// index. The index keeps the root's childless children in a grid of cells by their place, so
// that a hit query and the paint pass visit only those whose rectangles can overlap the query
// rectangle or the target, and every other child of the root; the answers are those of a walk
// over the whole tree, in the same order.
class TSpriteEngine : public TSprite {
 public:
  TSpriteEngine();
  // Frees the whole tree, then the kill list.
  ~TSpriteEngine() override;

  // False: the hit query and the paint pass walk the whole tree (for comparison; the index is
  // kept up to date either way).
  bool UseSpatialIndex = true;

  bool HitStop = false;
  TRect HitRect{};
  TSprite* HitSource = nullptr;
  // Sprites killed since the last sweep, in kill order.
  const std::vector<TSprite*>& KillList() const { return kill_list_; }
  TDirectDrawSurface* Target() const { return target_; }
  const TRect& TargetRect() const { return target_rect_; }

  // Frees every killed sprite, the last killed first.
  void Sweep();
  // The surface sprites paint on; with a surface, TargetRect becomes its rectangle.
  void SetTarget(TDirectDrawSurface* surface);

 private:
  friend class TSprite;
  friend struct TSpritePlace;
  void HitVisit(TSprite& sprite, int& hits);
  // The hit query over the root's children (from FindHits, with its state set).
  void HitChildren(int& hits);
  // The paint pass over the root's children (the root itself is never painted).
  void PaintChildren();
  std::uint64_t NextSerial() { return ++serial_counter_; }

  std::unique_ptr<TSpriteIndex> index_;
  std::vector<TSprite*> paint_list_;  // kept between frames for its capacity
  std::vector<TSprite*> kill_list_;
  TDirectDrawSurface* target_ = nullptr;
  TRect target_rect_{};
  std::uint64_t serial_counter_ = 0;
  std::uint64_t query_serial_ = 0;  // sprites made after this are not visited
  bool in_query_ = false;
};

// True when the rectangles share at least one pixel (a shared edge is not enough).
constexpr bool OverlapRect(const TRect& a, const TRect& b) {
  return a.Left < b.Right && a.Right > b.Left && a.Top < b.Bottom && a.Bottom > b.Top;
}

// The component that owns the sprite tree and paints it on its display's back surface.
class TCustomDXSpriteEngine : public TComponent {
 public:
  explicit TCustomDXSpriteEngine(TComponent* owner = nullptr);
  // Unregisters from the display, then frees the tree.
  ~TCustomDXSpriteEngine() override;

  TSpriteEngine& SpriteRoot() { return *root_; }
  const TSpriteEngine& SpriteRoot() const { return *root_; }
  TCustomDXDraw* DXDraw() const { return dxdraw_; }
  // Unregisters from the previous display and registers with the new one (which tells
  // the engine at once when it is already running). Null drops the binding.
  void SetDXDraw(TCustomDXDraw* dxdraw);

  void MoveSprites(int lagCount) { root_->StepAll(lagCount); }
  void SweepSprites() { root_->Sweep(); }
  // Paints the tree, only while the bound display runs.
  void PaintSprites();

  // The display's notifications: DisplayStarted targets its back surface (and
  // SurfaceStarted, after a resize, takes its new size), DisplayStopping clears the target,
  // DisplayGone drops the binding.
  void DXDrawNotifyEvent(TCustomDXDraw& sender, TDXDrawNotifyType kind);

 private:
  std::unique_ptr<TSpriteEngine> root_;
  TCustomDXDraw* dxdraw_ = nullptr;
};

// The sprite-engine component the game window holds as DxSprite.
class TDXSpriteEngine : public TCustomDXSpriteEngine {
 public:
  using TCustomDXSpriteEngine::TCustomDXSpriteEngine;
};

}  // namespace quellrun
