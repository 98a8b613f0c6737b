// SPDX-License-Identifier: GPL-3.0-or-later
// dx_sprite.cpp -- the sprite tree's passes, hit query with pixel test, sweep and painting.
#include "engine/sprites/dx_sprite.h"

#include "engine/sprites/dx_sprite_index.h"
#include "engine/picture/pixel_access.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace quellrun {

namespace {

// The paint pass visits the sprites on screen in paint order, scattered over the heap and far
// more of them than the caches hold once trails are long; asking for a sprite's first three
// cache lines (its place, tree links, and an image sprite's picture and frame) some sprites
// ahead lets those fetches overlap instead of stalling one after another. Timing only.
constexpr std::size_t kPrefetchAhead = 8;

void PrefetchSprite(const TSprite* s) {
  const char* p = reinterpret_cast<const char*>(s);
  __builtin_prefetch(p);
  __builtin_prefetch(p + 64);
  __builtin_prefetch(p + 128);
}

// One raw pixel of a locked row at column x as the pixel test compares it: 32-bit pixels
// count their low 24 bits.
std::uint32_t TestedPixel(const std::uint8_t* row, std::int32_t x, std::int32_t bitCount) {
  const std::uint32_t v = GetRawPixel(row, x, bitCount);
  return bitCount == 32 ? v & 0xFFFFFFu : v;
}

// Scans the w x h overlap of two locked patterns for a position solid in both.
bool AnySolidPair(const TLockDescription& a, const std::uint8_t* bitsA, const TLockDescription& b,
                  const std::uint8_t* bitsB, std::int32_t w, std::int32_t h) {
  const std::int32_t bits = a.Format.BitCount;
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  for (std::int32_t y = 0; y < h; ++y) {
    const std::uint8_t* rowA = bitsA + static_cast<std::ptrdiff_t>(y) * a.Pitch;
    const std::uint8_t* rowB = bitsB + static_cast<std::ptrdiff_t>(y) * b.Pitch;
    for (std::int32_t x = 0; x < w; ++x)
      if (TestedPixel(rowA, x, bits) != a.ColorKey && TestedPixel(rowB, x, bits) != b.ColorKey)
        return true;
  }
  return false;
}

}  // namespace

// --- TSpritePlace ----------------------------------------------------------------------

void TSpritePlace::PlaceChanged() {
  TSprite& s = static_cast<TSprite&>(*this);
  if (s.root_) {
    if (auto& index = static_cast<TSpriteEngine&>(s).index_) index->RootMoved();
  } else if (TSpriteIndex* index = s.RootIndex()) {
    index->Place(s);
  }
}

// --- TSprite ---------------------------------------------------------------------------

TSpriteIndex* TSprite::RootIndex() const {
  return engine_ != nullptr && parent_ == engine_ ? engine_->index_.get() : nullptr;
}

TSprite::~TSprite() {
  FreeChildren();
  if (killed_ && engine_ != nullptr) {
    auto& list = engine_->kill_list_;
    const auto it = std::find(list.rbegin(), list.rend(), this);
    if (it != list.rend()) list.erase(std::next(it).base());
  }
}

void TSprite::FreeChildren() {
  // The lists are taken away first and the children freed from them, last made first:
  // detaching them one by one would search and shift the paint order for each, which is
  // quadratic in their number (seconds for a long game's trail).
  if (!lists_) return;
  const std::unique_ptr<TChildLists> lists = std::move(lists_);
  while (!lists->Children.empty()) {
    const std::unique_ptr<TSprite> last = std::move(lists->Children.back());
    lists->Children.pop_back();
  }
}

void TSprite::AddChild(std::unique_ptr<TSprite> child) {
  child->parent_ = this;
  child->engine_ = engine_ != nullptr ? engine_ : root_ ? static_cast<TSpriteEngine*>(this) : nullptr;
  if (child->engine_ != nullptr) child->serial_ = child->engine_->NextSerial();
  const bool first = !lists_;
  if (first) lists_ = std::make_unique<TChildLists>();
  TSprite* raw = child.get();
  lists_->Children.push_back(std::move(child));
  InsertByDepth(raw);
  if (TSpriteIndex* index = raw->RootIndex()) index->Add(*raw);
  if (first)
    if (TSpriteIndex* index = RootIndex()) index->Place(*this);  // a parent now: visited always
}

void TSprite::InsertByDepth(TSprite* child) {
  // In paint order the child goes before every sprite of its depth (a lower bound by
  // halving); in the backwards list that is after them: the first entry of a lower depth.
  auto& order = lists_->Backwards;
  std::size_t lo = 0, hi = order.size();
  while (lo < hi) {
    const std::size_t mid = (lo + hi) / 2;
    if (order[mid]->depth_ >= child->depth_)
      lo = mid + 1;
    else
      hi = mid;
  }
  order.insert(order.begin() + static_cast<std::ptrdiff_t>(lo), child);
}

std::unique_ptr<TSprite> TSprite::DetachChild(TSprite* child) {
  if (TSpriteIndex* index = child->RootIndex()) index->Remove(*child);
  auto& children = lists_->Children;
  auto& order = lists_->Backwards;
  // Recently made sprites are the ones usually killed: search from the back.
  const auto c = std::find_if(children.rbegin(), children.rend(),
                              [child](const auto& p) { return p.get() == child; });
  std::unique_ptr<TSprite> owned = std::move(*c);
  children.erase(std::next(c).base());
  const auto o = std::find(order.rbegin(), order.rend(), child);
  order.erase(std::next(o).base());
  if (children.empty()) {
    lists_.reset();
    if (TSpriteIndex* index = RootIndex()) index->Place(*this);  // childless again
  }
  return owned;
}

void TSprite::SetDepth(std::int32_t depth) {
  if (depth == depth_) return;
  depth_ = depth;
  if (parent_ == nullptr) return;
  auto& order = parent_->lists_->Backwards;
  order.erase(std::next(std::find(order.rbegin(), order.rend(), this)).base());
  parent_->InsertByDepth(this);
  if (TSpriteIndex* index = RootIndex()) index->Reorder(*this);
}

void TSprite::Kill() {
  if (engine_ == nullptr || killed_) return;
  killed_ = true;
  engine_->kill_list_.push_back(this);
}

void TSprite::StepAll(int lagCount) {
  Step(lagCount);
  const int count = ChildCount();
  for (int i = 0; i < count; ++i) lists_->Children[static_cast<std::size_t>(i)]->StepAll(lagCount);
}

int TSprite::FindHits() {
  if (engine_ == nullptr || killed_) return 0;
  TSpriteEngine& e = *engine_;
  // A handler may start another query; the running one then resumes with its own state.
  const bool nested = e.in_query_;
  const bool saved_stop = e.HitStop;
  const TRect saved_rect = e.HitRect;
  TSprite* const saved_source = e.HitSource;
  const std::uint64_t saved_serial = e.query_serial_;

  int hits = 0;
  e.in_query_ = true;
  e.HitStop = false;
  e.HitRect = GetBounds();
  e.HitSource = this;
  e.query_serial_ = e.serial_counter_;
  e.HitChildren(hits);

  e.in_query_ = nested;
  if (nested) {
    e.HitStop = saved_stop;
    e.HitRect = saved_rect;
    e.HitSource = saved_source;
    e.query_serial_ = saved_serial;
  }
  return hits;
}

void TSpriteEngine::HitVisit(TSprite& s, int& hits) {
  if (s.serial_ > query_serial_) return;  // made during this query
  if (&s != HitSource) {
    if (OverlapRect(s.GetBounds(), HitRect) && HitSource->Touches(s) && s.Touches(*HitSource)) {
      ++hits;
      HitSource->HandleHit(s, HitStop);
      if (HitSource->Killed()) HitStop = true;
    }
  }
  if (HitStop) return;
  const int count = s.ChildCount();
  for (int i = 0; i < count && !HitStop; ++i)
    HitVisit(*s.lists_->Children[static_cast<std::size_t>(i)], hits);
}

void TSpriteEngine::HitChildren(int& hits) {
  // The walk over every child, in creation order, from child `from` on. Children made during
  // the query come after those there were at its start, and HitVisit passes them by.
  auto walk = [&](std::size_t from) {
    for (std::size_t i = from; i < static_cast<std::size_t>(ChildCount()) && !HitStop; ++i)
      HitVisit(*lists_->Children[i], hits);
  };
  std::vector<TSprite*> candidates;
  if (!UseSpatialIndex || !index_->HitCandidates(HitRect, X, Y, 0, candidates)) {
    walk(0);
    return;
  }
  // The children the index names are those a walk would find overlapping, in the same order;
  // the others it leaves out have no children and no overlap, so visiting them does nothing.
  std::uint64_t version = index_->Version();
  std::size_t i = 0;
  while (i < candidates.size() && !HitStop) {
    TSprite& s = *candidates[i++];
    HitVisit(s, hits);
    if (HitStop || index_->Version() == version) continue;
    // A handler made, moved or resized sprites, or moved the root: ask again for what follows s.
    version = index_->Version();
    i = 0;
    if (!index_->HitCandidates(HitRect, X, Y, s.serial_, candidates)) {
      const auto& children = lists_->Children;
      const auto next = std::upper_bound(children.begin(), children.end(), s.serial_,
                                         [](std::uint64_t serial, const auto& c) { return serial < c->serial_; });
      walk(static_cast<std::size_t>(next - children.begin()));
      return;
    }
  }
}

void TSpriteEngine::PaintChildren() {
  if (!lists_) return;
  // Taken out while in use, so that a Paint that paints the tree again gets a list of its own.
  std::vector<TSprite*> list = std::move(paint_list_);
  if (UseSpatialIndex && index_->PaintCandidates(target_rect_, X, Y, list)) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (i + kPrefetchAhead < list.size()) PrefetchSprite(list[i + kPrefetchAhead]);
      TSprite* s = list[i];
      if (!s->slot_.InGrid)
        s->PaintAll();  // may have children: the walk as always
      else if (OverlapRect(s->GetBounds(), target_rect_))
        s->Paint();
    }
  } else {
    PaintChildrenInOrder();
  }
  paint_list_ = std::move(list);
}

void TSprite::PaintAll() {
  if (root_) {
    static_cast<TSpriteEngine*>(this)->PaintChildren();
    return;
  }
  if (engine_ != nullptr && OverlapRect(GetBounds(), engine_->target_rect_)) Paint();
  if (!lists_) return;
  PaintChildrenInOrder();
}

void TSprite::PaintChildrenInOrder() {
  if (!lists_) return;
  const std::size_t count = lists_->Backwards.size();
  for (std::size_t i = 0; i < count && lists_ && i < lists_->Backwards.size(); ++i)
    lists_->Backwards[lists_->Backwards.size() - 1 - i]->PaintAll();
}

double TSprite::AbsX() const { return parent_ != nullptr ? X + parent_->AbsX() : X; }
double TSprite::AbsY() const { return parent_ != nullptr ? Y + parent_->AbsY() : Y; }

TSprite& TSprite::ChildAt(int index) const {
  if (!lists_) throw ESpriteError(FormatMessage(SSpriteListIndexError, {std::to_string(index)}));
  if (index < 0 || index >= ChildCount())
    throw EListError(FormatMessage(SListIndexError, {std::to_string(index)}));
  return *lists_->Children[static_cast<std::size_t>(index)];
}

TSprite::TPaintOrderView TSprite::PaintOrder() const {
  return TPaintOrderView(lists_ ? std::span<TSprite* const>(lists_->Backwards) : std::span<TSprite* const>());
}

void TSprite::HandleHit(TSprite&, bool&) {}
void TSprite::Paint() {}
void TSprite::Step(int) {}
bool TSprite::Touches(TSprite&) { return true; }

TRect TSprite::GetBounds() const {
  return Bounds(TruncCoord(AbsX()), TruncCoord(AbsY()), Width, Height);
}

// --- TImageSprite ----------------------------------------------------------------------

std::int32_t TImageSprite::FrameIndex() const { return TruncCoord(FramePos); }

void TImageSprite::Paint() {
  TDirectDrawSurface* target = OwnerEngine() != nullptr ? OwnerEngine()->Target() : nullptr;
  if (target == nullptr || ImageItem == nullptr) return;
  const TRect r = Bounds(TruncCoord(AbsX()), TruncCoord(AbsY()), Width, Height);
  if ((Turn & 0xFF) == 0) {
    ImageItem->DrawPattern(*target, r, FrameIndex());
  } else {
    ImageItem->DrawPatternRotated(*target, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2, Width,
                                  Height, FrameIndex(), 0.5, 0.5, Turn & 0xFF);
  }
}

void TImageSprite::Step(int lagCount) {
  FramePos += FrameStep * lagCount;
  if (FrameLoop) {
    if (FrameCount > 0) {
      FramePos -= std::trunc(FramePos / FrameCount) * FrameCount;
      if (FramePos < 0) FramePos += FrameCount;
    } else {
      FramePos = 0;
    }
  } else {
    if (FramePos >= FrameCount) {
      FramePos = FrameCount - 1;
      FrameStep = 0;
    }
    if (FramePos < 0) {
      FramePos = 0;
      FrameStep = 0;
    }
  }
}

bool TImageSprite::Touches(TSprite& other) {
  auto* b = dynamic_cast<TImageSprite*>(&other);
  if (b == nullptr || !PixelTest) return true;

  const std::int32_t ia = FrameIndex(), ib = b->FrameIndex();
  const TRect ra = GetBounds(), rb = b->GetBounds();
  // A sprite without a picture has no pattern: nothing of it is solid.
  const TRect pa = ImageItem != nullptr ? ImageItem->PatternRect(ia) : TRect{};
  const TRect pb = b->ImageItem != nullptr ? b->ImageItem->PatternRect(ib) : TRect{};
  TDirectDrawSurface* sa = ImageItem != nullptr ? ImageItem->PatternSurface(ia) : nullptr;
  TDirectDrawSurface* sb = b->ImageItem != nullptr ? b->ImageItem->PatternSurface(ib) : nullptr;

  const std::int32_t dx = rb.Left - ra.Left, dy = rb.Top - ra.Top;
  const TRect overlap = IntersectRect(TRect{0, 0, pa.Width(), pa.Height()},
                                      TRect{dx, dy, dx + pb.Width(), dy + pb.Height()});
  if (overlap.IsEmpty()) return false;
  if (sa == nullptr || sb == nullptr) return true;

  const std::int32_t w = overlap.Width(), h = overlap.Height();
  const TRect lockA = Bounds(pa.Left + std::max(dx, 0), pa.Top + std::max(dy, 0), w, h);
  const TRect lockB = Bounds(pb.Left + std::max(-dx, 0), pb.Top + std::max(-dy, 0), w, h);

  if (sa == sb) {
    // Both patterns on one surface: one lock over all of it serves both.
    // Read only: the pattern surfaces keep the runs their keyed copies are made from.
    const TSurfaceLock lock(*sa, std::nullopt, TLockAccess::Read);
    if (!lock.Locked()) return false;
    const TLockDescription& d = lock.Description();
    const std::int32_t bpp = d.Format.BytesPerPixel();
    const std::uint8_t* bitsA = d.Bits + static_cast<std::ptrdiff_t>(lockA.Top) * d.Pitch + lockA.Left * bpp;
    const std::uint8_t* bitsB = d.Bits + static_cast<std::ptrdiff_t>(lockB.Top) * d.Pitch + lockB.Left * bpp;
    return AnySolidPair(d, bitsA, d, bitsB, w, h);
  }
  const TSurfaceLock lockedA(*sa, lockA, TLockAccess::Read);
  if (!lockedA.Locked()) return false;
  const TSurfaceLock lockedB(*sb, lockB, TLockAccess::Read);
  if (!lockedB.Locked()) return false;
  const TLockDescription& da = lockedA.Description();
  const TLockDescription& db = lockedB.Description();
  if (da.Format.BitCount != db.Format.BitCount) return true;  // the rectangles decide
  return AnySolidPair(da, da.Bits, db, db.Bits, w, h);
}

// --- TSpriteEngine ---------------------------------------------------------------------

TSpriteEngine::TSpriteEngine() : index_(std::make_unique<TSpriteIndex>()) { root_ = true; }

TSpriteEngine::~TSpriteEngine() {
  index_.reset();  // the whole tree goes: nothing to keep up to date
  // The children leave the kill list as they go, so it must outlive them.
  FreeChildren();
  kill_list_.clear();
}

void TSpriteEngine::Sweep() {
  while (!kill_list_.empty()) {
    TSprite* victim = kill_list_.back();
    // Freeing takes it (and any killed descendants) off the kill list.
    victim->parent_->DetachChild(victim);
  }
}

void TSpriteEngine::SetTarget(TDirectDrawSurface* surface) {
  target_ = surface;
  if (surface != nullptr) target_rect_ = TRect{0, 0, surface->Width(), surface->Height()};
}

// --- TCustomDXSpriteEngine -------------------------------------------------------------

TCustomDXSpriteEngine::TCustomDXSpriteEngine(TComponent* owner)
    : TComponent(owner), root_(std::make_unique<TSpriteEngine>()) {}

TCustomDXSpriteEngine::~TCustomDXSpriteEngine() { SetDXDraw(nullptr); }

void TCustomDXSpriteEngine::SetDXDraw(TCustomDXDraw* dxdraw) {
  if (dxdraw_ != nullptr) dxdraw_->UnRegisterNotifyEvent(this);
  dxdraw_ = dxdraw;
  if (dxdraw_ != nullptr)
    dxdraw_->RegisterNotifyEvent(this, [this](TCustomDXDraw& sender, TDXDrawNotifyType kind) {
      DXDrawNotifyEvent(sender, kind);
    });
}

void TCustomDXSpriteEngine::PaintSprites() {
  if (dxdraw_ != nullptr && dxdraw_->Initialized()) root_->PaintAll();
}

void TCustomDXSpriteEngine::DXDrawNotifyEvent(TCustomDXDraw& sender, TDXDrawNotifyType kind) {
  switch (kind) {
    case TDXDrawNotifyType::DisplayStarted:
      root_->SetTarget(sender.BackSurface());
      break;
    case TDXDrawNotifyType::SurfaceStarted:
      // Also sent after the back surface was made anew for a new size: the target's
      // rectangle follows, so painting culls against the surface as it is now.
      if (root_->Target() != nullptr) root_->SetTarget(sender.BackSurface());
      break;
    case TDXDrawNotifyType::DisplayStopping:
      root_->SetTarget(nullptr);
      break;
    case TDXDrawNotifyType::DisplayGone:
      // The display is going away: drop the binding without unregistering.
      root_->SetTarget(nullptr);
      dxdraw_ = nullptr;
      break;
    default:
      break;
  }
}

}  // namespace quellrun
