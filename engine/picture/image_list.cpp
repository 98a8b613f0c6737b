// SPDX-License-Identifier: GPL-3.0-or-later
// image_list.cpp -- picture collections: the name hash, patterns and tiles, building surfaces
// from the stored pictures, and the image list's reaction to the display's notifications.
#include "engine/picture/image_list.h"

#include <algorithm>
#include <string>

namespace quellrun {

namespace {

// Lower-casing of 8-bit Windows-1251 text: Latin A-Z and the Cyrillic capitals.
uint8_t LowerChar(uint8_t c) {
  // Capital Latin letters lie 32 below their lower-case forms, so adding 32 maps 'A'..'Z' onto
  // 'a'..'z'; every byte not matched by a rule below comes back unchanged.
  if (c >= 'A' && c <= 'Z') return static_cast<uint8_t>(c + 32);
  // The main run of Cyrillic capitals is contiguous and sits 32 below its lower-case run, so the
  // same shift works.
  if (c >= 0xC0 && c <= 0xDF) return static_cast<uint8_t>(c + 32);  // А..Я
  // These capitals do not lie in one run with a fixed distance to their lower-case forms, so each
  // one is paired by its own case.
  switch (c) {
    case 0xA8: return 0xB8;  // Ё
    case 0x80: return 0x90;  // Ђ
    case 0x81: return 0x83;  // Ѓ
    case 0x8A: return 0x9A;  // Љ
    case 0x8C: return 0x9C;  // Њ
    case 0x8D: return 0x9D;  // Ќ
    case 0x8E: return 0x9E;  // Ћ
    case 0x8F: return 0x9F;  // Џ
    case 0xA1: return 0xA2;  // Ў
    case 0xA3: return 0xBC;  // Ј
    case 0xA5: return 0xB4;  // Ґ
    case 0xAA: return 0xBA;  // Є
    case 0xAF: return 0xBF;  // Ї
    case 0xB2: return 0xB3;  // І
    case 0xBD: return 0xBE;  // Ѕ
    default: return c;
  }
}

// Compares byte by byte after LowerChar, so equal lengths are required and case is ignored only
// for the letters LowerChar maps.
bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (LowerChar(static_cast<uint8_t>(a[i])) != LowerChar(static_cast<uint8_t>(b[i]))) return false;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TPictureCollectionItem

TPictureCollectionItem::TPictureCollectionItem(TPictureCollection& collection) : collection_(collection) {
  // The bucket is computed and the item linked at once, so the first SetName or the destructor can
  // Unlink it from the bucket it is really in.
  bucket_ = TPictureCollection::NameHash(name_);
  collection_.Link(*this);
}

// Surfaces are freed first; unlinking then keeps Find from ever returning this item once it is
// gone.
TPictureCollectionItem::~TPictureCollectionItem() {
  Release();
  collection_.Unlink(*this);
}

// The early return compares with case, so a change of case alone still renames; the item must
// leave the old name's bucket before bucket_ is recomputed.
void TPictureCollectionItem::SetName(std::string_view name) {
  if (name == name_) return;
  collection_.Unlink(*this);
  name_ = std::string(name);
  bucket_ = TPictureCollection::NameHash(name_);
  collection_.Link(*this);
}

// Before the item is initialized only the picture is stored; surfaces are made when BuildSurfaces
// later runs.
void TPictureCollectionItem::SetPicture(const TDIB& picture) {
  picture_ = picture;
  if (initialized_) BuildSurfaces();
}

void TPictureCollectionItem::SetTransparentColor(TColor color) {
  if (color == transparentColor_) return;
  transparentColor_ = color;
  // Made afresh from the picture, so that the pixels keyed for the old colour are its own again.
  if (!surfaces_.empty()) BuildSurfaces();
}

// A PatternWidth of 0 or less means one pattern spans the whole picture width.
int32_t TPictureCollectionItem::EffectiveWidth() const {
  return PatternWidth > 0 ? PatternWidth : picture_.Width();
}

int32_t TPictureCollectionItem::EffectiveHeight() const {
  return PatternHeight > 0 ? PatternHeight : picture_.Height();
}

// Once surfaces exist the built patterns are counted; before that the count is worked out from the
// sizes alone.
int32_t TPictureCollectionItem::NumPatterns() const {
  if (!surfaces_.empty()) return static_cast<int32_t>(patterns_.size());
  // Counted from the stored sizes; a stored size of 0 stands for the whole picture here.
  int32_t pw = PatternWidth, ph = PatternHeight;
  // A stride of 0 or less falls back to the effective size; if that stride is still not positive,
  // the count is 0.
  if (pw + SkipWidth <= 0) pw = EffectiveWidth();
  if (ph + SkipHeight <= 0) ph = EffectiveHeight();
  const int64_t sx = int64_t{pw} + SkipWidth, sy = int64_t{ph} + SkipHeight;
  if (sx <= 0 || sy <= 0) return 0;
  const int64_t w = picture_.Width(), h = picture_.Height();
  // Whole strides, plus one when the remainder is exactly one pattern wide (a last pattern with no
  // skip after it); e.g. w=100, pw=30, skip 5: sx=35, 100/35=2, remainder 30 equals pw, so 3
  // across.
  int64_t across = w / sx + ((w - (w / sx) * sx) == pw ? 1 : 0);
  int64_t down = h / sy + ((h - (h / sy) * sy) == ph ? 1 : 0);
  return static_cast<int32_t>(across * down);
}

TRect TPictureCollectionItem::PatternRect(int32_t index) const {
  if (index < 0 || index >= static_cast<int32_t>(patterns_.size())) return TRect{};
  return patterns_[static_cast<std::size_t>(index)].Rect;
}

TDirectDrawSurface* TPictureCollectionItem::PatternSurface(int32_t index) const {
  if (index < 0 || index >= static_cast<int32_t>(patterns_.size())) return nullptr;
  return patterns_[static_cast<std::size_t>(index)].Surface;
}

// Indexes the built surfaces, not the patterns; with SystemMemory or tiling several patterns share
// one surface.
TDirectDrawSurface* TPictureCollectionItem::Surface(int32_t index) const {
  if (index < 0 || index >= static_cast<int32_t>(surfaces_.size())) return nullptr;
  return surfaces_[static_cast<std::size_t>(index)].get();
}

// Nothing is drawn before the item is initialized or for an index out of range; Transparent
// chooses a keyed copy.
void TPictureCollectionItem::DrawPattern(TDirectDrawSurface& dest, const TRect& destRect, int32_t index) {
  if (!initialized_ || index < 0 || index >= static_cast<int32_t>(patterns_.size())) return;
  const auto& p = patterns_[static_cast<std::size_t>(index)];
  dest.BlitRect(destRect, p.Rect, p.Surface, Transparent);
}

// Needs a distinct destination, since BlitRotated locks both the pattern's surface and dest.
void TPictureCollectionItem::DrawPatternRotated(TDirectDrawSurface& dest, int32_t x, int32_t y, int32_t width,
                                                int32_t height, int32_t index, double cx, double cy, int32_t angle) {
  if (!initialized_ || index < 0 || index >= static_cast<int32_t>(patterns_.size())) return;
  const auto& p = patterns_[static_cast<std::size_t>(index)];
  dest.BlitRotated(x, y, width, height, p.Rect, *p.Surface, cx, cy, angle, Transparent);
}

void TPictureCollectionItem::DrawPatternBlended(TDirectDrawSurface& dest, const TRect& destRect, int32_t alpha,
                                                int32_t index) {
  if (!initialized_ || index < 0 || index >= static_cast<int32_t>(patterns_.size())) return;
  const auto& p = patterns_[static_cast<std::size_t>(index)];
  dest.BlitBlended(destRect, p.Rect, *p.Surface, alpha, Transparent);
}

// Release drops any surfaces from an earlier device; Prepare itself builds none.
void TPictureCollectionItem::Prepare() {
  Release();
  initialized_ = collection_.Initialized();
}

// The flag is cleared before the surfaces go, so a second Release does nothing.
void TPictureCollectionItem::Release() {
  if (!initialized_) return;
  initialized_ = false;
  ClearSurfaces();
}

// Patterns hold raw pointers into surfaces_, so they are cleared first.
void TPictureCollectionItem::ClearSurfaces() {
  patterns_.clear();
  surfaces_.clear();
}

// Without a display the surface gets a null device; if LoadFromPicture raises, this tile is never
// added to surfaces_.
void TPictureCollectionItem::AddSurfaceFrom(const TRect& pictureRect) {
  TCustomDXDraw* dx = collection_.DXDraw();
  auto s = std::make_unique<TDirectDrawSurface>(dx ? dx->DDraw() : nullptr);
  s->SetSystemMemory(SystemMemory);
  s->LoadFromPicture(picture_, pictureRect);  // raises when it cannot be made
  // MatchColor finds the key's raw value in this surface's own format by drawing the colour and
  // reading it back.
  s->SetKeyColor(s->MatchColor(transparentColor_));
  KeyAsAtSixteenBits(*s);
  surfaces_.push_back(std::move(s));
}

// Above 16 bits, each pixel whose ReduceTo565 value equals the key's is rewritten to the exact
// key, so keyed copies drop it too; if the lock is refused the pixels stay as they are.
void TPictureCollectionItem::KeyAsAtSixteenBits(TDirectDrawSurface& s) {
  const TPixelFormat format = s.PixelFormat();
  if (format.BitCount <= 16) return;  // the key already compares as 16 bits see it
  TSurfaceLock lock(s);
  if (!lock.Locked()) return;
  const TLockDescription& d = lock.Description();
  const uint32_t key = s.KeyColor();
  const uint32_t reducedKey = ReduceTo565(format, key);
  for (int32_t y = 0; y < d.Height; ++y) {
    uint8_t* row = d.Bits + static_cast<std::ptrdiff_t>(y) * d.Pitch;
    for (int32_t x = 0; x < d.Width; ++x)
      if (ReduceTo565(format, GetRawPixel(row, x, format.BitCount)) == reducedKey)
        SetRawPixel(row, x, format.BitCount, key);
  }
}

void TPictureCollectionItem::BuildSurfaces() {
  // An empty picture leaves the existing surfaces in place.
  if (picture_.Empty()) return;
  // Becomes initialized here when the collection has a ready display but Prepare has not run yet.
  if (!initialized_) {
    if (collection_.Initialized()) Prepare();
    if (!initialized_) return;
  }
  ClearSurfaces();

  const int32_t W = EffectiveWidth();
  const int32_t H = EffectiveHeight();
  const int32_t PW = picture_.Width();
  const int32_t PH = picture_.Height();
  const int64_t strideX = int64_t{W} + SkipWidth;
  const int64_t strideY = int64_t{H} + SkipHeight;

  // A single pattern covering the picture gets one surface and one pattern.
  if (W == PW && H == PH) {
    AddSurfaceFrom(TRect{0, 0, PW, PH});
    patterns_.push_back(TPictureCollectionItemPattern{TRect{0, 0, PW, PH}, surfaces_.back().get()});
    return;
  }
  // A non-positive stride leaves the item with no surfaces and no patterns, since both were just
  // cleared.
  if (strideX <= 0 || strideY <= 0) return;
  // The skip is added so a last pattern whose gap would fall past the edge still counts; PW=100,
  // W=30, skip 5: 105/35 = 3 columns.
  const int64_t columns = (PW + int64_t{SkipWidth}) / strideX;
  const int64_t rows = (PH + int64_t{SkipHeight}) / strideY;

  // System memory takes the whole picture as one surface, and each pattern is a rectangle inside
  // it.
  if (SystemMemory) {
    AddSurfaceFrom(TRect{0, 0, PW, PH});
    TDirectDrawSurface* s = surfaces_.back().get();
    for (int64_t r = 0; r < rows; ++r)
      for (int64_t c = 0; c < columns; ++c)
        patterns_.push_back(TPictureCollectionItemPattern{
            Bounds(static_cast<int32_t>(c * strideX), static_cast<int32_t>(r * strideY), W, H), s});
    return;
  }

  // Tiles no larger than the smallest multiple of the stride that reaches 512 pixels.
  const int64_t tileW = std::min(strideX * columns, strideX * ((strideX + 511) / strideX));
  // Each tile is a whole number of strides, so a pattern never crosses a tile edge; stride 35
  // gives (35+511)/35 = 15 strides = 525, capped at 3 columns = 105.
  const int64_t tileH = std::min(strideY * rows, strideY * ((strideY + 511) / strideY));
  if (tileW <= 0 || tileH <= 0) return;
  // Rounds up, so the last tile row and column cover what is left of the picture.
  const int64_t tilesAcross = (PW + tileW - 1) / tileW;
  const int64_t tilesDown = (PH + tileH - 1) / tileH;
  for (int64_t t = 0; t < tilesDown; ++t)
    for (int64_t u = 0; u < tilesAcross; ++u) {
      // The last tiles in a row or column are cut to the picture's edge.
      int64_t w = std::min(tileW, std::max<int64_t>(PW - u * tileW, 0));
      int64_t h = std::min(tileH, std::max<int64_t>(PH - t * tileH, 0));
      if (w == 0) w = tileW;
      if (h == 0) h = tileH;
      AddSurfaceFrom(Bounds(static_cast<int32_t>(u * tileW), static_cast<int32_t>(t * tileH),
                            static_cast<int32_t>(w), static_cast<int32_t>(h)));
    }
  for (int64_t r = 0; r < rows; ++r)
    for (int64_t c = 0; c < columns; ++c) {
      const int64_t x = c * strideX, y = r * strideY;
      // Tiles were added row by row, so this is the tile holding the pattern's origin; x=70,
      // tileW=105 gives tile 0 and a local x of 70 % 105 = 70.
      const int64_t index = x / tileW + tilesAcross * (y / tileH);
      patterns_.push_back(TPictureCollectionItemPattern{
          Bounds(static_cast<int32_t>(x % tileW), static_cast<int32_t>(y % tileH), W, H),
          surfaces_[static_cast<std::size_t>(index)].get()});
    }
}

// The name is not copied, so the item keeps its place in the hash; surfaces are rebuilt only once
// initialized.
void TPictureCollectionItem::Assign(const TPictureCollectionItem& source) {
  if (&source == this) return;
  PatternHeight = source.PatternHeight;
  PatternWidth = source.PatternWidth;
  SkipHeight = source.SkipHeight;
  SkipWidth = source.SkipWidth;
  SystemMemory = source.SystemMemory;
  Transparent = source.Transparent;
  transparentColor_ = source.transparentColor_;
  picture_ = source.picture_;
  if (initialized_) BuildSurfaces();
}

// ---------------------------------------------------------------------------------------
// TPictureCollection

TPictureCollection::TPictureCollection(TCustomDXImageList* owner) : owner_(owner) {}

TPictureCollection::~TPictureCollection() { Clear(); }

// index_ is the item's position in items_, kept in step by Delete.
TPictureCollectionItem& TPictureCollection::Add() {
  items_.push_back(std::make_unique<TPictureCollectionItem>(*this));
  items_.back()->index_ = static_cast<int32_t>(items_.size()) - 1;
  return *items_.back();
}

// An index out of range is ignored; erasing destroys the item, which unlinks itself, and every
// later item moves down one place.
void TPictureCollection::Delete(int32_t index) {
  if (index < 0 || index >= Count()) return;
  items_.erase(items_.begin() + index);
  for (std::size_t i = static_cast<std::size_t>(index); i < items_.size(); ++i) --items_[i]->index_;
}

// Removing from the end means no other item's index has to change.
void TPictureCollection::Clear() {
  while (!items_.empty()) items_.pop_back();
}

// std::vector::at throws std::out_of_range for a bad index; a negative one becomes huge after the
// cast.
TPictureCollectionItem& TPictureCollection::Items(int32_t index) const {
  return *items_.at(static_cast<std::size_t>(index));
}

// Uses the length and the lower-cased first and second-to-last bytes, so names that differ only in
// case share a bucket, as Find needs; "Hero": 64+'h'+'r' = 282 % 256 = 26.
int32_t TPictureCollection::NameHash(std::string_view name) {
  const std::size_t n = name.size();
  if (n < 2) return static_cast<int32_t>((16 * n) % 256);
  const uint32_t first = LowerChar(static_cast<uint8_t>(name[0]));
  const uint32_t secondLast = LowerChar(static_cast<uint8_t>(name[n - 2]));
  return static_cast<int32_t>((16 * n + first + secondLast) % 256);
}

// Link puts new items at the head, so of two items with the same name the one linked last is
// found.
TPictureCollectionItem* TPictureCollection::Find(std::string_view name) const {
  for (TPictureCollectionItem* i = buckets_[static_cast<std::size_t>(NameHash(name))]; i; i = i->next_)
    if (SameText(i->name_, name)) return i;
  return nullptr;
}

TPictureCollectionItem& TPictureCollection::FindByName(std::string_view name) const {
  if (TPictureCollectionItem* i = Find(name)) return *i;
  throw EPictureCollectionError(FormatMessage(SImageNotFound, {std::string(name)}));
}

void TPictureCollection::Link(TPictureCollectionItem& item) {
  TPictureCollectionItem*& head = buckets_[static_cast<std::size_t>(item.bucket_)];
  item.prev_ = nullptr;
  item.next_ = head;
  if (head) head->prev_ = &item;
  head = &item;
}

// The head is replaced only when it is this item, so unlinking an item that is in no chain changes
// nothing.
void TPictureCollection::Unlink(TPictureCollectionItem& item) {
  if (item.prev_)
    item.prev_->next_ = item.next_;
  else if (buckets_[static_cast<std::size_t>(item.bucket_)] == &item)
    buckets_[static_cast<std::size_t>(item.bucket_)] = item.next_;
  if (item.next_) item.next_->prev_ = item.prev_;
  // Cleared links make a second Unlink harmless.
  item.prev_ = item.next_ = nullptr;
}

bool TPictureCollection::Initialized() const { return dxdraw_ && dxdraw_->Initialized(); }

// The device is stored before the check, so the items' Prepare sees the collection as initialized;
// surfaces are built later, by BuildSurfaces.
void TPictureCollection::PrepareAll(TCustomDXDraw& dxdraw) {
  ReleaseAll();
  dxdraw_ = &dxdraw;
  if (!dxdraw.Initialized())
    throw EPictureCollectionError(FormatMessage(SCannotInitialized, {std::string(ClassName)}));
  for (auto& i : items_) i->Prepare();
}

// dxdraw_ is cleared even when a Release throws, and the exception is rethrown.
void TPictureCollection::ReleaseAll() {
  try {
    for (auto& i : items_) i->Release();
  } catch (...) {
    dxdraw_ = nullptr;
    throw;
  }
  dxdraw_ = nullptr;
}

// Restored surfaces have undefined contents, so each item builds them again from its picture.
void TPictureCollection::RebuildAll() {
  for (auto& i : items_) i->BuildSurfaces();
}

// ---------------------------------------------------------------------------------------
// TCustomDXImageList

TCustomDXImageList::TCustomDXImageList(TComponent* owner) : TComponent(owner), items_(this) {}

// Destructors must not throw, so errors from letting go of the display are swallowed.
TCustomDXImageList::~TCustomDXImageList() {
  try {
    SetDXDraw(nullptr);
  } catch (...) {
  }
}

// dxdraw_ is cleared before unregistering, so a notification that calls SetDXDraw(nullptr) during
// UnRegisterNotifyEvent returns at once.
void TCustomDXImageList::SetDXDraw(TCustomDXDraw* dxdraw) {
  if (dxdraw == dxdraw_) return;
  if (dxdraw_) {
    TCustomDXDraw* old = dxdraw_;
    dxdraw_ = nullptr;
    old->UnRegisterNotifyEvent(this);
  }
  // Items are released even when the new display is null.
  items_.ReleaseAll();
  dxdraw_ = dxdraw;
  if (dxdraw_)
    dxdraw_->RegisterNotifyEvent(this, [this](TCustomDXDraw& sender, TDXDrawNotifyType kind) {
      DXDrawNotifyEvent(sender, kind);
    });
}

// DisplayStarted only prepares the items; their surfaces are made on SurfacesRestored, and other
// kinds are ignored.
void TCustomDXImageList::DXDrawNotifyEvent(TCustomDXDraw& sender, TDXDrawNotifyType kind) {
  switch (kind) {
    case TDXDrawNotifyType::DisplayGone: SetDXDraw(nullptr); break;
    case TDXDrawNotifyType::DisplayStarted: items_.PrepareAll(sender); break;
    case TDXDrawNotifyType::DisplayStopping: items_.ReleaseAll(); break;
    case TDXDrawNotifyType::SurfacesRestored: items_.RebuildAll(); break;
    default: break;
  }
}

}  // namespace quellrun
