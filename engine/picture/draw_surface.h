// SPDX-License-Identifier: GPL-3.0-or-later
// draw_surface.h -- TDirectDrawSurface and the software device TDirectDraw: pixel buffers in the
// display's format, keyed/plain/scaled/rotated copies, fills, locks, loss and restore.
//
// How the surface operations fail. FillSolid, FillRect, DrawPicture, BlitRect, BlitRotated,
// BlitBlended and LockPixels answer true when they did their work and false when they refused.
// Drawing nothing because the destination rectangle lies off the surface is work done, and so
// is drawing onto the primary surface, whose pixels belong to the presentation layer. A refusal
// changes no pixel. Each of these operations leaves its outcome in LastError: 0 after success,
// after a refusal the reason, found by these checks in this order:
//   1. nothing asked for (an empty rectangle, a size of 0, no source): DDErrInvalidRect, or
//      DDErrNoSurface for a missing source;
//   2. an empty surface: DDErrNoSurface; a lost one: DDErrSurfaceLost; a locked one, or one
//      that would have to be locked twice: DDErrLocked; a source whose format differs:
//      DDErrWrongFormat;
//   3. a source rectangle that does not lie within its surface (or a primary source, which has
//      no pixels to read): DDErrInvalidRect;
//   4. a lock the device refuses: DDErrRefused.
// The one error raised is BlitRect's EDirectDrawSurfaceError "IDirectDrawSurface not made" for
// an empty destination that has no clip region of its own (after check 1). Operations that
// need direct access hold it through a TSurfaceLock, which unlocks on every way out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/picture/blit_loops.h"
#include "engine/picture/dib.h"
#include "engine/core/engine_error.h"
#include "engine/core/geometry.h"
#include "engine/picture/pixel_access.h"

namespace quellrun {

class TDirectDrawSurface;

// Surface errors ("%s cannot be made" with "Surface", "%s not made" with "IDirectDrawSurface").
class EDirectDrawError : public EEngineError {
 public:
  using EEngineError::EEngineError;
};
class EDirectDrawSurfaceError : public EDirectDrawError {
 public:
  using EDirectDrawError::EDirectDrawError;
};

// The display format for a mode's bit count (8 -> 3-3-2, 16 -> 5-6-5, 24, 32 -> 8-8-8).
TPixelFormat PixelFormatForBitCount(int32_t bitCount);

// What a successful lock gives: the address of the first pixel of the locked rectangle,
// the pitch, the pixel format and the surface's colour key.
struct TLockDescription {
  uint8_t* Bits = nullptr;
  int32_t Pitch = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  TPixelFormat Format{};
  uint32_t ColorKey = 0;
};

// What the holder of a lock does with the pixels. ReadWrite marks them changed when the lock
// is granted (so what is kept about them, such as a keyed copy's runs, is made anew); Read
// promises not to write and keeps it.
enum class TLockAccess { ReadWrite, Read };

// A display mode offered by the device.
struct TDisplayMode {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t BitCount = 0;
  friend constexpr bool operator==(const TDisplayMode&, const TDisplayMode&) = default;
};

// The software drawing device. Surfaces are plain pixel buffers in the device's pixel
// format. Video memory is a budget: off-screen surfaces not asked for in system memory
// take from it, and a request that does not fit fails, so the fallback to system memory
// is real. The device can be told to lose its surfaces or to refuse requests, for tests.
// Destroying the device frees the pixels of every surface still registered with it.
class TDirectDraw {
 public:
  explicit TDirectDraw(TPixelFormat format = PixelFormat565,
                       std::size_t videoMemoryBytes = std::size_t{64} << 20);
  ~TDirectDraw();
  TDirectDraw(const TDirectDraw&) = delete;
  TDirectDraw& operator=(const TDirectDraw&) = delete;

  const TPixelFormat& PixelFormat() const { return format_; }
  // Changes the format of surfaces made from now on (after a display-mode change).
  void SetPixelFormat(const TPixelFormat& format) { format_ = format; }

  std::size_t VideoMemoryBudget() const { return videoBudget_; }
  std::size_t VideoMemoryUsed() const { return videoUsed_; }
  void SetVideoMemoryBudget(std::size_t bytes) { videoBudget_ = bytes; }
  // When set, requests for system-memory surfaces fail too (both placements exhausted).
  void SetSystemMemoryExhausted(bool exhausted) { systemExhausted_ = exhausted; }
  bool SystemMemoryExhausted() const { return systemExhausted_; }
  // When set, the primary surface cannot be made.
  void SetPrimaryRefused(bool refused) { primaryRefused_ = refused; }
  // When set, every lock is refused by the device.
  void SetLocksRefused(bool refused) { locksRefused_ = refused; }
  bool LocksRefused() const { return locksRefused_; }
  // When set, RestoreLost fails (the memory is not given back yet).
  void SetRestoreRefused(bool refused) { restoreRefused_ = refused; }
  bool RestoreRefused() const { return restoreRefused_; }

  // Takes the memory of every surface away, as the platform does when another program
  // takes the screen: each surface reports itself lost until RestoreLost.
  void LoseSurfaces();

  // Surfaces registered with this device, in creation order.
  const std::vector<TDirectDrawSurface*>& Surfaces() const { return surfaces_; }

 private:
  friend class TDirectDrawSurface;
  void Register(TDirectDrawSurface* surface);
  void Unregister(TDirectDrawSurface* surface);
  bool TakeVideoMemory(std::size_t bytes);
  void GiveVideoMemory(std::size_t bytes);

  TPixelFormat format_;
  std::size_t videoBudget_;
  std::size_t videoUsed_ = 0;
  bool systemExhausted_ = false;
  bool primaryRefused_ = false;
  bool locksRefused_ = false;
  bool restoreRefused_ = false;
  std::vector<TDirectDrawSurface*> surfaces_;
};

// A rectangle of pixels in the device's format. Empty (0 x 0) until CreateSized succeeds.
// Width, height, pitch and format come from the underlying buffer.
class TDirectDrawSurface {
 public:
  explicit TDirectDrawSurface(TDirectDraw* device);
  ~TDirectDrawSurface();
  TDirectDrawSurface(const TDirectDrawSurface&) = delete;
  TDirectDrawSurface& operator=(const TDirectDrawSurface&) = delete;

  TDirectDraw* DDraw() const { return device_; }
  bool IsEmpty() const { return !buffer_; }
  int32_t Width() const;
  int32_t Height() const;
  int32_t Pitch() const;
  TRect ClientRect() const { return TRect{0, 0, Width(), Height()}; }
  TPixelFormat PixelFormat() const;

  bool SystemMemory() const { return systemMemory_; }
  void SetSystemMemory(bool value) { systemMemory_ = value; }
  // True when the owner attached a clip region of its own (the primary surface has one).
  bool HasOwnClipRegion() const { return ownClip_; }
  void SetOwnClipRegion(bool value) { ownClip_ = value; }
  // True once a copy made the whole-surface clip region for this surface.
  bool HasCachedClipRegion() const { return cachedClip_; }

  // Makes an off-screen surface of that size: video memory first unless SystemMemory,
  // then system memory (setting SystemMemory). Width or height <= 0 makes it empty.
  // Both failing raises EDirectDrawSurfaceError "Surface cannot be made".
  void CreateSized(int32_t width, int32_t height);
  // Makes this the display's primary surface of that size (no pixels of its own: the
  // screen belongs to the presentation layer). Raises EDirectDrawSurfaceError when refused.
  void CreatePrimary(int32_t width, int32_t height);
  bool IsPrimary() const;
  // CreateSized with the rectangle's size, then the rectangle's picture pixels at (0,0),
  // converted by ConvertRGB.
  void LoadFromPicture(const TDIB& picture, const TRect& source);
  // Draws a picture rectangle at (x, y), converting its pixels (the drawing-context path);
  // the rectangle is cut to the picture and to this surface. An empty picture is no source.
  bool DrawPicture(const TDIB& picture, const TRect& source, int32_t x, int32_t y);
  // The raw pixel value of a colour, found by drawing a 1x1 picture of it at (0,0) and
  // reading it back; pixel (0,0) is restored. 0 for an empty surface.
  uint32_t MatchColor(TColor color);

  void SetKeyColor(uint32_t rawValue);
  uint32_t KeyColor() const { return colorKey_; }
  // Fills the whole surface with a raw value.
  bool FillSolid(uint32_t rawValue);
  // Fills a rectangle (cut to the surface) with a raw value.
  bool FillRect(const TRect& rect, uint32_t rawValue);

  // Copies source rectangle src of source into dest, clipped to this surface, scaled
  // (nearest pixel) when sizes differ; keyed leaves out source pixels equal to the source's
  // colour key. A copy within one surface whose rectangles overlap reads the source first.
  bool BlitRect(const TRect& dest, const TRect& src, TDirectDrawSurface* source, bool keyed);
  // Draws src of source turned by angle (256ths of a turn, clockwise on screen) and scaled
  // to width x height, with its point (cx * width, cy * height) placed at (x, y). Locks both
  // surfaces for the draw, so source must be another surface.
  bool BlitRotated(int32_t x, int32_t y, int32_t width, int32_t height, const TRect& src,
                   TDirectDrawSurface& source, double cx, double cy, int32_t angle, bool keyed);
  // Draws src of source into dest with opacity alpha (0..255), keyed or not, scaled (nearest
  // pixel) when sizes differ. Locks both surfaces, so source must be another surface.
  bool BlitBlended(const TRect& dest, const TRect& src, TDirectDrawSurface& source, int32_t alpha,
                   bool keyed);

  // Direct pixel access, one lock at a time. rect = nullopt (or the whole surface) locks
  // everything; a rectangle must lie within the surface (else DDErrInvalidRect). Refused for
  // an empty or primary surface, a lost or already locked one, or by the device.
  bool LockPixels(TLockDescription& out, const std::optional<TRect>& rect = std::nullopt,
                  TLockAccess access = TLockAccess::ReadWrite);
  void UnlockPixels();
  bool IsLocked() const { return lockCount_ > 0; }

  // Pixel (x, y) as stored (8, 16, 24 or 32 bits, little-endian: lowest address lowest);
  // 0 outside, when empty or when the lock fails.
  uint32_t ReadPixel(int32_t x, int32_t y);
  void WritePixel(int32_t x, int32_t y, uint32_t rawValue);

  // Row y of the pixels for reading by a presentation layer; null when the surface has no
  // pixels of its own, is lost, or y is outside.
  const uint8_t* ScanLine(int32_t y) const;

  // Counts the times the pixels may have changed: every write, fill, copy or picture drawn
  // into the surface, every lock for writing, re-creation and restore. What is kept from the
  // pixels (a keyed copy's runs) is made anew when it moves.
  uint64_t ChangeCount() const { return version_; }

  bool IsLost() const;
  // Gives the memory of a lost surface back; its contents are undefined afterwards.
  bool RestoreLost();

  // Outcome of the last operation that reports one (see the failure rule at the top):
  // 0 after success, else the reason of the refusal.
  int32_t LastError() const { return lastError_; }

 private:
  friend class TDirectDraw;
  struct TBuffer;
  // The runs of pixels that differ from the colour key: built on the first keyed copy from
  // this surface and kept until the pixels or the key change. False when the surface is too
  // scattered for runs to pay off.
  bool KeyRuns();
  // The failure rule's second check for this surface as destination and an optional source:
  // 0 when both can be drawn with, else the reason.
  int32_t DrawCheck(const TDirectDrawSurface* source) const;
  // Checks 2 to 4 of the failure rule for a draw that locks this surface and source, then
  // draw(this surface's pixels, the source's pixels) while both are locked.
  template <typename TDraw>
  bool DrawLocked(TDirectDrawSurface& source, const TRect& src, TDraw&& draw);
  // Records the outcome of an operation in LastError and answers whether it succeeded.
  bool Outcome(int32_t error) {
    lastError_ = error;
    return error == 0;
  }
  TPixelView View();
  void Touch() { ++version_; }
  void DropBuffer();
  void DeviceGone();

  TDirectDraw* device_;
  std::unique_ptr<TBuffer> buffer_;
  bool systemMemory_ = false;
  bool ownClip_ = false;
  bool cachedClip_ = false;
  int32_t lockCount_ = 0;
  uint32_t colorKey_ = 0;
  int32_t lastError_ = 0;
  uint64_t version_ = 0;  // ChangeCount
  TKeyRuns runs_;
  bool runsUsable_ = false;
  uint64_t runsVersion_ = ~uint64_t{0};
  uint32_t runsKey_ = 0;
};

// Direct access to a surface's pixels for the life of this object: it locks in its constructor
// and, when the lock was granted, unlocks in its destructor.
class TSurfaceLock {
 public:
  explicit TSurfaceLock(TDirectDrawSurface& surface, const std::optional<TRect>& rect = std::nullopt,
                        TLockAccess access = TLockAccess::ReadWrite)
      : surface_(surface), locked_(surface.LockPixels(description_, rect, access)) {}
  ~TSurfaceLock() {
    if (locked_) surface_.UnlockPixels();
  }
  TSurfaceLock(const TSurfaceLock&) = delete;
  TSurfaceLock& operator=(const TSurfaceLock&) = delete;

  bool Locked() const { return locked_; }
  const TLockDescription& Description() const { return description_; }

 private:
  TDirectDrawSurface& surface_;
  TLockDescription description_;
  bool locked_;
};

// Error codes kept in LastError.
inline constexpr int32_t DDErrSurfaceLost = 1;
inline constexpr int32_t DDErrInvalidRect = 2;
inline constexpr int32_t DDErrLocked = 3;
inline constexpr int32_t DDErrOutOfMemory = 4;
inline constexpr int32_t DDErrNoSurface = 5;
inline constexpr int32_t DDErrRefused = 6;
inline constexpr int32_t DDErrWrongFormat = 7;


}  // namespace quellrun
