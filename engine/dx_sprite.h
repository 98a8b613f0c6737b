// dx_sprite.h -- the sprite tree: stepping, hit queries, killing and sweeping, depth-ordered
// painting and frame animation, and the component that binds it to the display.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/component.h"
#include "engine/draw_surface.h"
#include "engine/dx_draw.h"
#include "engine/engine_error.h"
#include "engine/geometry.h"
#include "engine/image_list.h"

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

class TSpriteEngine;

// A node of the sprite tree. Positions are pixels relative to the parent. Sprites are made
// with Create under a parent that owns them; they are never freed directly but killed and
// freed by the next sweep (or with their parent).
class TSprite {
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

  double X = 0;
  double Y = 0;
  std::int32_t Width = 0;
  std::int32_t Height = 0;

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
  std::span<TSprite* const> PaintOrder() const;

  // Reaction of the sprite whose query runs to a sprite it hit; stop ends the query.
  virtual void HandleHit(TSprite& other, bool& stop);
  virtual void Paint();
  virtual void Step(int lagCount);
  // The screen rectangle at (AbsX, AbsY) truncated toward zero, Width x Height.
  virtual TRect GetBounds() const;
  // Fine hit test, asked only after the rectangles overlap.
  virtual bool Touches(TSprite& other);

 protected:
  // Frees every child, last created first.
  void FreeChildren();

 private:
  friend class TSpriteEngine;
  struct TChildLists {
    std::vector<std::unique_ptr<TSprite>> Children;  // creation order, owned
    std::vector<TSprite*> PaintOrder;                // ascending depth
  };

  void AddChild(std::unique_ptr<TSprite> child);
  void InsertByDepth(TSprite* child);
  // Takes a child out of both lists (dropping them when they empty) and hands it over.
  std::unique_ptr<TSprite> DetachChild(TSprite* child);

  TSpriteEngine* engine_ = nullptr;
  TSprite* parent_ = nullptr;
  std::unique_ptr<TChildLists> lists_;
  std::uint64_t serial_ = 0;  // creation order within the engine
  std::int32_t depth_ = 0;
  bool killed_ = false;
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

// The root of the tree: the hit query's state, the kill list and the paint target.
class TSpriteEngine : public TSprite {
 public:
  TSpriteEngine();
  // Frees the whole tree, then the kill list.
  ~TSpriteEngine() override;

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
  void HitVisit(TSprite& sprite, int& hits);
  std::uint64_t NextSerial() { return ++serial_counter_; }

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
