// SPDX-License-Identifier: GPL-3.0-or-later
// draw_surface.cpp -- the software device and its surfaces: creation with the video-memory
// budget, locks, loss and restore, and the checks of the drawing operations, whose pixel loops
// live in blit_loops.cpp.
#include "engine/picture/draw_surface.h"

#include <algorithm>
#include <cstring>

namespace quellrun {

namespace {

// Surfaces larger than this are refused in either placement (a sane upper bound for a
// software device; the game's largest surface is 1280 x 1024 x 4 bytes).
constexpr std::size_t kMaxSurfaceBytes = std::size_t{512} << 20;

}  // namespace

TPixelFormat PixelFormatForBitCount(int32_t bitCount) {
  switch (bitCount) {
    case 8: return PixelFormat332;
    case 15: return PixelFormat555;
    case 16: return PixelFormat565;
    case 24: return PixelFormat888Packed;
    default: return PixelFormat888;
  }
}

// ---------------------------------------------------------------------------------------
// TDirectDraw

TDirectDraw::TDirectDraw(TPixelFormat format, std::size_t videoMemoryBytes)
    : format_(format), videoBudget_(videoMemoryBytes) {}

TDirectDraw::~TDirectDraw() {
  // Free what is still alive; the surface objects themselves belong to their owners.
  auto alive = surfaces_;
  surfaces_.clear();
  for (TDirectDrawSurface* s : alive) s->DeviceGone();
}

void TDirectDraw::Register(TDirectDrawSurface* surface) { surfaces_.push_back(surface); }

void TDirectDraw::Unregister(TDirectDrawSurface* surface) {
  std::erase(surfaces_, surface);
}

bool TDirectDraw::TakeVideoMemory(std::size_t bytes) {
  if (bytes > videoBudget_ || videoUsed_ > videoBudget_ - bytes) return false;
  videoUsed_ += bytes;
  return true;
}

void TDirectDraw::GiveVideoMemory(std::size_t bytes) { videoUsed_ -= std::min(bytes, videoUsed_); }

// ---------------------------------------------------------------------------------------
// TDirectDrawSurface

struct TDirectDrawSurface::TBuffer {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t Pitch = 0;
  TPixelFormat Format{};
  std::vector<uint32_t> Storage;  // word-aligned pixel rows
  std::size_t Bytes = 0;
  bool VideoMemory = false;
  bool Primary = false;
  bool Lost = false;
  uint8_t* Data() { return reinterpret_cast<uint8_t*>(Storage.data()); }
};

void TDirectDraw::LoseSurfaces() {
  for (TDirectDrawSurface* s : surfaces_)
    if (s->buffer_) s->buffer_->Lost = true;
}

TDirectDrawSurface::TDirectDrawSurface(TDirectDraw* device) : device_(device) {
  if (device_) device_->Register(this);
}

TDirectDrawSurface::~TDirectDrawSurface() {
  DropBuffer();
  if (device_) device_->Unregister(this);
}

void TDirectDrawSurface::DropBuffer() {
  Touch();
  if (buffer_ && buffer_->VideoMemory && device_) device_->GiveVideoMemory(buffer_->Bytes);
  buffer_.reset();
  lockCount_ = 0;
  cachedClip_ = false;
}

void TDirectDrawSurface::DeviceGone() {
  Touch();
  buffer_.reset();
  lockCount_ = 0;
  cachedClip_ = false;
  device_ = nullptr;
}

int32_t TDirectDrawSurface::Width() const { return buffer_ ? buffer_->Width : 0; }
int32_t TDirectDrawSurface::Height() const { return buffer_ ? buffer_->Height : 0; }
int32_t TDirectDrawSurface::Pitch() const { return buffer_ ? buffer_->Pitch : 0; }
TPixelFormat TDirectDrawSurface::PixelFormat() const {
  if (buffer_) return buffer_->Format;
  return device_ ? device_->PixelFormat() : TPixelFormat{};
}
bool TDirectDrawSurface::IsPrimary() const { return buffer_ && buffer_->Primary; }

bool TDirectDrawSurface::KeyRuns() {
  if (runsVersion_ == version_ && runsKey_ == colorKey_) return runsUsable_;
  runsVersion_ = version_;
  runsKey_ = colorKey_;
  runs_.Clear();
  runsUsable_ = buffer_ && !buffer_->Primary && runs_.Build(View(), colorKey_);
  return runsUsable_;
}

TPixelView TDirectDrawSurface::View() {
  return TPixelView{buffer_->Data(), buffer_->Pitch, buffer_->Width, buffer_->Height,
                    buffer_->Format.BytesPerPixel()};
}

[[gnu::always_inline]] inline int32_t TDirectDrawSurface::DrawCheck(const TDirectDrawSurface* source) const {
  if (!buffer_ || (source && !source->buffer_)) return DDErrNoSurface;
  if (buffer_->Lost || (source && source->buffer_->Lost)) return DDErrSurfaceLost;
  if (lockCount_ > 0 || (source && source->lockCount_ > 0)) return DDErrLocked;
  if (source && !(buffer_->Format == source->buffer_->Format)) return DDErrWrongFormat;
  return 0;
}

const uint8_t* TDirectDrawSurface::ScanLine(int32_t y) const {
  if (!buffer_ || buffer_->Primary || buffer_->Lost || y < 0 || y >= buffer_->Height) return nullptr;
  return buffer_->Data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(buffer_->Pitch);
}

bool TDirectDrawSurface::IsLost() const { return buffer_ && buffer_->Lost; }

void TDirectDrawSurface::CreateSized(int32_t width, int32_t height) {
  DropBuffer();
  if (width <= 0 || height <= 0) return;
  auto fail = [this] {
    lastError_ = DDErrOutOfMemory;
    throw EDirectDrawSurfaceError(FormatMessage(SCannotMade, {"Surface"}));
  };
  if (!device_) fail();
  const TPixelFormat format = device_->PixelFormat();
  const int64_t pitch = ((int64_t{width} * format.BytesPerPixel() + 3) / 4) * 4;
  const uint64_t bytes64 = static_cast<uint64_t>(pitch) * static_cast<uint64_t>(height);
  if (bytes64 > kMaxSurfaceBytes) fail();
  const std::size_t bytes = static_cast<std::size_t>(bytes64);

  bool video = false;
  if (!systemMemory_ && device_->TakeVideoMemory(bytes)) {
    video = true;
  } else if (!device_->SystemMemoryExhausted()) {
    systemMemory_ = true;  // the fallback (or the placement asked for)
  } else {
    fail();
  }
  auto b = std::make_unique<TBuffer>();
  b->Width = width;
  b->Height = height;
  b->Pitch = static_cast<int32_t>(pitch);
  b->Format = format;
  b->Storage.assign(bytes / 4, 0);
  b->Bytes = bytes;
  b->VideoMemory = video;
  buffer_ = std::move(b);
  colorKey_ = 0;
  lastError_ = 0;
}

void TDirectDrawSurface::CreatePrimary(int32_t width, int32_t height) {
  DropBuffer();
  if (!device_ || device_->primaryRefused_ || width <= 0 || height <= 0) {
    lastError_ = DDErrRefused;
    throw EDirectDrawSurfaceError(FormatMessage(SCannotMade, {"Primary Surface"}));
  }
  auto b = std::make_unique<TBuffer>();
  b->Width = width;
  b->Height = height;
  b->Format = device_->PixelFormat();
  b->Primary = true;
  buffer_ = std::move(b);
  ownClip_ = true;
  colorKey_ = 0;
}

void TDirectDrawSurface::LoadFromPicture(const TDIB& picture, const TRect& source) {
  CreateSized(source.Width(), source.Height());
  if (IsEmpty()) return;
  DrawPicture(picture, source, 0, 0);
}

bool TDirectDrawSurface::DrawPicture(const TDIB& picture, const TRect& source, int32_t x, int32_t y) {
  if (picture.Empty()) return Outcome(DDErrNoSurface);
  if (source.IsEmpty()) return Outcome(DDErrInvalidRect);
  if (const int32_t e = DrawCheck(nullptr)) return Outcome(e);
  if (buffer_->Primary) return Outcome(0);
  // Cut the source to the picture and the destination to the surface, together.
  TRect src = IntersectRect(source, TRect{0, 0, picture.Width(), picture.Height()});
  if (src.IsEmpty()) return Outcome(0);
  x += src.Left - source.Left;
  y += src.Top - source.Top;
  const TRect dst = IntersectRect(Bounds(x, y, src.Width(), src.Height()), ClientRect());
  if (dst.IsEmpty()) return Outcome(0);
  Touch();
  ConvertPicturePixels(View(), dst.Left, dst.Top, buffer_->Format, picture, src.Left + (dst.Left - x),
                       src.Top + (dst.Top - y), dst.Width(), dst.Height());
  return Outcome(0);
}

uint32_t TDirectDrawSurface::MatchColor(TColor color) {
  if (!buffer_ || buffer_->Primary) return 0;
  const uint32_t kept = ReadPixel(0, 0);
  const TColor rgb = ResolveSystemColor(color);
  TDIB probe;
  probe.SetSize(1, 1, 8);
  probe.SetPaletteEntry(0, TRGBQuad{ColorBlue(rgb), ColorGreen(rgb), ColorRed(rgb), 0});
  probe.SetPixel(0, 0, 0);
  DrawPicture(probe, TRect{0, 0, 1, 1}, 0, 0);
  const uint32_t result = ReadPixel(0, 0);
  WritePixel(0, 0, kept);
  return result;
}

void TDirectDrawSurface::SetKeyColor(uint32_t rawValue) {
  if (!buffer_) return;
  colorKey_ = rawValue;
}

bool TDirectDrawSurface::FillSolid(uint32_t rawValue) {
  if (!buffer_) return Outcome(DDErrNoSurface);  // no rectangle asked for: the surface is missing
  return FillRect(ClientRect(), rawValue);
}

bool TDirectDrawSurface::FillRect(const TRect& rect, uint32_t rawValue) {
  if (rect.IsEmpty()) return Outcome(DDErrInvalidRect);
  if (const int32_t e = DrawCheck(nullptr)) return Outcome(e);
  if (buffer_->Primary) return Outcome(0);
  const TRect r = IntersectRect(rect, ClientRect());
  if (r.IsEmpty()) return Outcome(0);
  Touch();
  FillPixels(View(), r, rawValue);
  return Outcome(0);
}

bool TDirectDrawSurface::BlitRect(const TRect& dest, const TRect& src, TDirectDrawSurface* source, bool keyed) {
  if (!source) return Outcome(DDErrNoSurface);
  if (dest.IsEmpty() || src.IsEmpty()) return Outcome(DDErrInvalidRect);
  if (!buffer_ && !ownClip_) {
    lastError_ = DDErrNoSurface;
    throw EDirectDrawSurfaceError(FormatMessage(SNotMade, {"IDirectDrawSurface"}));
  }
  if (!ownClip_) cachedClip_ = true;  // the whole-surface clip region, made once and kept
  if (const int32_t e = DrawCheck(source)) return Outcome(e);
  if (!source->ClientRect().Contains(src) || source->buffer_->Primary) return Outcome(DDErrInvalidRect);
  if (buffer_->Primary) return Outcome(0);  // the screen is the presenter's; nothing to keep here

  const TRect clip = IntersectRect(dest, ClientRect());
  if (clip.IsEmpty()) return Outcome(0);
  const TPixelView d = View();
  TPixelView s = source->View();
  TRect from = src;
  // A copy within one surface whose rectangles overlap reads the source into a temporary
  // first (a pointer: nothing to set up on the common path).
  std::unique_ptr<uint8_t[]> temp;
  if (source == this && !IntersectRect(src, dest).IsEmpty()) {
    const std::size_t rowBytes = static_cast<std::size_t>(src.Width()) * static_cast<std::size_t>(d.BytesPerPixel);
    temp = std::make_unique<uint8_t[]>(rowBytes * static_cast<std::size_t>(src.Height()));
    for (int32_t y = 0; y < src.Height(); ++y) std::memcpy(temp.get() + y * rowBytes, s.At(src.Left, src.Top + y), rowBytes);
    s = TPixelView{temp.get(), static_cast<std::ptrdiff_t>(rowBytes), src.Width(), src.Height(), d.BytesPerPixel};
    from = TRect{0, 0, src.Width(), src.Height()};
  }

  if (dest.Width() == src.Width() && dest.Height() == src.Height()) {
    const int32_t sx = from.Left + (clip.Left - dest.Left);
    const int32_t sy = from.Top + (clip.Top - dest.Top);
    if (keyed && !temp && source->KeyRuns())
      source->runs_.Copy(d, clip.Left, clip.Top, s, sx, sy, clip.Width(), clip.Height());
    else
      CopyPixels(d, clip.Left, clip.Top, s, sx, sy, clip.Width(), clip.Height(), keyed, source->colorKey_);
  } else {
    CopyPixelsScaled(d, dest, clip, s, from, keyed, source->colorKey_);
  }
  Touch();  // after the copy: the source may be this very surface
  return Outcome(0);
}

template <typename TDraw>
bool TDirectDrawSurface::DrawLocked(TDirectDrawSurface& source, const TRect& src, TDraw&& draw) {
  if (const int32_t e = DrawCheck(&source)) return Outcome(e);
  if (&source == this) return Outcome(DDErrLocked);
  if (!source.ClientRect().Contains(src) || source.buffer_->Primary) return Outcome(DDErrInvalidRect);
  if (buffer_->Primary) return Outcome(0);
  const TSurfaceLock to(*this);
  if (!to.Locked()) return false;
  const TSurfaceLock from(source, std::nullopt, TLockAccess::Read);
  if (!from.Locked()) return Outcome(source.LastError());
  draw(View(), source.View());
  return Outcome(0);
}

bool TDirectDrawSurface::BlitRotated(int32_t x, int32_t y, int32_t width, int32_t height, const TRect& src,
                                     TDirectDrawSurface& source, double cx, double cy, int32_t angle, bool keyed) {
  if (width <= 0 || height <= 0 || src.IsEmpty()) return Outcome(DDErrInvalidRect);
  return DrawLocked(source, src, [&](const TPixelView& d, const TPixelView& s) {
    DrawPixelsRotated(d, x, y, width, height, s, src, cx, cy, angle, keyed, source.colorKey_);
  });
}

bool TDirectDrawSurface::BlitBlended(const TRect& dest, const TRect& src, TDirectDrawSurface& source,
                                     int32_t alpha, bool keyed) {
  if (dest.IsEmpty() || src.IsEmpty()) return Outcome(DDErrInvalidRect);
  return DrawLocked(source, src, [&](const TPixelView& d, const TPixelView& s) {
    const TRect clip = IntersectRect(dest, ClientRect());
    if (!clip.IsEmpty()) DrawPixelsBlended(d, dest, clip, s, src, buffer_->Format, alpha, keyed, source.colorKey_);
  });
}

bool TDirectDrawSurface::LockPixels(TLockDescription& out, const std::optional<TRect>& rect, TLockAccess access) {
  if (!buffer_ || buffer_->Primary) return Outcome(DDErrNoSurface);
  if (buffer_->Lost) return Outcome(DDErrSurfaceLost);
  if (lockCount_ > 0) return Outcome(DDErrLocked);
  TRect r = ClientRect();
  if (rect && !(*rect == r)) {
    if (rect->IsEmpty() || !r.Contains(*rect)) return Outcome(DDErrInvalidRect);
    r = *rect;
  }
  if (device_ && device_->LocksRefused()) return Outcome(DDErrRefused);
  out.Bits = View().At(r.Left, r.Top);
  out.Pitch = buffer_->Pitch;
  out.Width = r.Width();
  out.Height = r.Height();
  out.Format = buffer_->Format;
  out.ColorKey = colorKey_;
  lockCount_ = 1;
  if (access == TLockAccess::ReadWrite) Touch();  // the holder may write
  return Outcome(0);
}

void TDirectDrawSurface::UnlockPixels() {
  if (lockCount_ > 0) --lockCount_;
}

uint32_t TDirectDrawSurface::ReadPixel(int32_t x, int32_t y) {
  if (x < 0 || y < 0 || x >= Width() || y >= Height()) return 0;
  const TSurfaceLock lock(*this, std::nullopt, TLockAccess::Read);
  if (!lock.Locked()) return 0;
  const TLockDescription& d = lock.Description();
  return GetRawPixel(d.Bits + static_cast<std::ptrdiff_t>(y) * d.Pitch, x, d.Format.BitCount);
}

void TDirectDrawSurface::WritePixel(int32_t x, int32_t y, uint32_t rawValue) {
  if (x < 0 || y < 0 || x >= Width() || y >= Height()) return;
  const TSurfaceLock lock(*this);
  if (!lock.Locked()) return;
  const TLockDescription& d = lock.Description();
  SetRawPixel(d.Bits + static_cast<std::ptrdiff_t>(y) * d.Pitch, x, d.Format.BitCount, rawValue);
}

bool TDirectDrawSurface::RestoreLost() {
  if (!buffer_) return false;
  if (!buffer_->Lost) return true;
  if (device_ && device_->RestoreRefused()) return Outcome(DDErrSurfaceLost);
  buffer_->Lost = false;
  Touch();
  // The memory comes back with whatever it held: undefined contents.
  std::fill(buffer_->Storage.begin(), buffer_->Storage.end(), 0xA5C3A5C3u);
  return Outcome(0);
}

}  // namespace quellrun
