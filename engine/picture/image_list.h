// SPDX-License-Identifier: GPL-3.0-or-later
// image_list.h -- image lists: TDXImageList with its TPictureCollection of named pictures
// (TPictureCollectionItem), cut into patterns and kept on tiles of off-screen surfaces.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/picture/dib.h"
#include "engine/picture/draw_surface.h"
#include "engine/display/dx_draw.h"
#include "engine/core/engine_error.h"
#include "engine/core/geometry.h"

namespace quellrun {

class TPictureCollection;
class TCustomDXImageList;

// Image list errors ("Image '%s' not found", "%s cannot be initialized").
class EPictureCollectionError : public EEngineError {
 public:
  using EEngineError::EEngineError;
};

// One pattern: a rectangle on one of its item's surfaces.
struct TPictureCollectionItemPattern {
  TRect Rect{};
  TDirectDrawSurface* Surface = nullptr;  // not owned
};

// A named picture cut into equal patterns. Detached (no surfaces), attached (the
// collection's display runs) or built (surfaces and patterns exist).
class TPictureCollectionItem {
 public:
  // Items are made by TPictureCollection::Add.
  explicit TPictureCollectionItem(TPictureCollection& collection);
  ~TPictureCollectionItem();
  TPictureCollectionItem(const TPictureCollectionItem&) = delete;
  TPictureCollectionItem& operator=(const TPictureCollectionItem&) = delete;

  TPictureCollection& Collection() const { return collection_; }
  int32_t Index() const { return index_; }

  const std::string& Name() const { return name_; }
  // A different name moves the item to the head of its new bucket chain.
  void SetName(std::string_view name);
  int32_t Bucket() const { return bucket_; }

  const TDIB& Picture() const { return picture_; }
  // Replaces the picture (shares the store) and rebuilds the surfaces if attached.
  void SetPicture(const TDIB& picture);

  int32_t PatternWidth = 0;   // 0: the whole picture width
  int32_t PatternHeight = 0;  // 0: the whole picture height
  int32_t SkipWidth = 0;
  int32_t SkipHeight = 0;
  bool SystemMemory = false;
  bool Transparent = true;
  TColor TransparentColor() const { return transparentColor_; }
  // A different value makes the existing surfaces afresh with the new key.
  void SetTransparentColor(TColor color);

  int32_t EffectiveWidth() const;
  int32_t EffectiveHeight() const;
  // Built patterns when the item has surfaces, else computed from the stored sizes
  // (0 when a divisor would be 0).
  int32_t NumPatterns() const;
  TRect PatternRect(int32_t index) const;
  TDirectDrawSurface* PatternSurface(int32_t index) const;
  int32_t SurfaceCount() const { return static_cast<int32_t>(surfaces_.size()); }
  TDirectDrawSurface* Surface(int32_t index) const;
  bool Attached() const { return initialized_; }

  // Drawing: nothing unless attached and 0 <= index < built patterns.
  void DrawPattern(TDirectDrawSurface& dest, const TRect& destRect, int32_t index);
  void DrawPatternRotated(TDirectDrawSurface& dest, int32_t x, int32_t y, int32_t width,
                          int32_t height, int32_t index, double cx, double cy, int32_t angle);
  void DrawPatternBlended(TDirectDrawSurface& dest, const TRect& destRect, int32_t alpha,
                          int32_t index);

  void Prepare();
  void Release();
  void BuildSurfaces();

  // Copies pattern sizes, skips, SystemMemory, Transparent, TransparentColor and the
  // picture; rebuilds the surfaces if attached.
  void Assign(const TPictureCollectionItem& source);

 private:
  friend class TPictureCollection;
  void ClearSurfaces();
  void AddSurfaceFrom(const TRect& pictureRect);
  // Above 16 bits, every pixel that reduces to the transparent colour in 5-6-5 becomes the
  // key itself, so that a picture is transparent in the same pixels at every depth, in
  // drawing and in the pixel test alike.
  static void KeyAsAtSixteenBits(TDirectDrawSurface& s);

  TPictureCollection& collection_;
  std::string name_;
  int32_t bucket_ = 0;
  int32_t index_ = 0;
  TPictureCollectionItem* prev_ = nullptr;  // bucket chain
  TPictureCollectionItem* next_ = nullptr;
  TDIB picture_;
  bool initialized_ = false;
  std::vector<TPictureCollectionItemPattern> patterns_;
  std::vector<std::unique_ptr<TDirectDrawSurface>> surfaces_;
  TColor transparentColor_ = 0;
};

// The ordered, hashed collection of pictures of an image list.
class TPictureCollection {
 public:
  static constexpr std::string_view ClassName = "TPictureCollection";

  explicit TPictureCollection(TCustomDXImageList* owner = nullptr);
  ~TPictureCollection();
  TPictureCollection(const TPictureCollection&) = delete;
  TPictureCollection& operator=(const TPictureCollection&) = delete;

  TCustomDXImageList* Owner() const { return owner_; }

  TPictureCollectionItem& Add();
  void Delete(int32_t index);
  void Clear();
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  TPictureCollectionItem& Items(int32_t index) const;
  TPictureCollectionItem& operator[](int32_t index) const { return Items(index); }

  // The bucket of a name: (16 n + s[n-2] + s[0]) mod 256 on the lower-cased name, 16 n mod 256
  // for fewer than two characters.
  static int32_t NameHash(std::string_view name);
  // The item of that name ignoring case (the most recently named wins); raises
  // EPictureCollectionError "Image '%s' not found".
  TPictureCollectionItem& FindByName(std::string_view name) const;
  // Like FindByName, without the error.
  TPictureCollectionItem* Find(std::string_view name) const;

  // ReleaseAll; remember the display; raise "TPictureCollection cannot be initialized"
  // unless it runs; Prepare every item.
  void PrepareAll(TCustomDXDraw& dxdraw);
  void ReleaseAll();
  void RebuildAll();
  TCustomDXDraw* DXDraw() const { return dxdraw_; }
  // True when the remembered display runs.
  bool Initialized() const;

  TColorTable ColorTable{};

 private:
  friend class TPictureCollectionItem;
  void Link(TPictureCollectionItem& item);
  void Unlink(TPictureCollectionItem& item);

  TCustomDXImageList* owner_;
  std::vector<std::unique_ptr<TPictureCollectionItem>> items_;
  std::array<TPictureCollectionItem*, 256> buckets_{};
  TCustomDXDraw* dxdraw_ = nullptr;
};

// An image list: a picture collection bound to a display component.
class TCustomDXImageList : public TComponent {
 public:
  explicit TCustomDXImageList(TComponent* owner = nullptr);
  virtual ~TCustomDXImageList();  // unbinds from the display
  TCustomDXImageList(const TCustomDXImageList&) = delete;
  TCustomDXImageList& operator=(const TCustomDXImageList&) = delete;

  TCustomDXDraw* DXDraw() const { return dxdraw_; }
  // Unregisters from the old display (which releases the items) and registers with the
  // new one (which prepares and builds them when it runs). Null clears the binding.
  void SetDXDraw(TCustomDXDraw* dxdraw);
  TPictureCollection& Items() { return items_; }
  const TPictureCollection& Items() const { return items_; }

  // The display's notification handler.
  void DXDrawNotifyEvent(TCustomDXDraw& sender, TDXDrawNotifyType kind);

 private:
  TCustomDXDraw* dxdraw_ = nullptr;
  TPictureCollection items_;
};

class TDXImageList : public TCustomDXImageList {
 public:
  using TCustomDXImageList::TCustomDXImageList;
};

// Message texts of the image lists.
inline constexpr std::string_view SImageNotFound = "Image '%s' not found";

}  // namespace quellrun
