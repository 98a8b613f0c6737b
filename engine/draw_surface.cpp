// draw_surface.cpp -- the software device and its surfaces: creation with the video-memory
// budget, picture loading and colour matching, fills, locks, keyed/plain/scaled/rotated copies.
#include "engine/draw_surface.h"

#include "engine/cos_table.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

namespace quellrun {

namespace {

// Surfaces larger than this are refused in either placement (a sane upper bound for a
// software device; the game's largest surface is 1280 x 1024 x 4 bytes).
constexpr std::size_t kMaxSurfaceBytes = std::size_t{512} << 20;

// Integer division rounding toward minus and plus infinity.
int64_t FloorDiv(int64_t a, int64_t b) {
  // C++ division truncates toward zero. When the remainder is nonzero and the signs differ, the
  // quotient is one too high: -7 / 2 gives -3, which is stepped to -4.
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}
// The ceiling is found through negation: CeilDiv(7, 2) = -FloorDiv(-7, 2) = 4.
int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

// The integer p for which lo <= a + p*d < hi, as [first, last]; empty when first > last.
void SolveSpan(int64_t a, int64_t d, int64_t lo, int64_t hi, int64_t& first, int64_t& last) {
  // With no step the value never moves, so either every p qualifies, given as a span far wider
  // than any row, or none does, given as first > last.
  if (d == 0) {
    if (a >= lo && a < hi) {
      first = INT64_MIN / 4;
      last = INT64_MAX / 4;
    } else {
      first = 1;
      last = 0;
    }
  } else if (d > 0) {
    // For rising values, first is the first p that reaches lo and last is the final p below hi.
    // For example, a=0, d=3, lo=5, hi=11 gives p 2..3, that is, the values 6 and 9.
    first = CeilDiv(lo - a, d);
    last = FloorDiv(hi - 1 - a, d);
  } else {
    // Dividing by a negative d reverses the inequalities, so hi bounds the first p and lo bounds
    // the last.
    first = CeilDiv(hi - 1 - a, d);
    last = FloorDiv(lo - a, d);
  }
}

// Pixel access by bytes per pixel. 2 and 4 are read as whole words; 3 byte by byte.
template <int B>
struct TPx;
template <>
struct TPx<1> {
  using T = uint8_t;
  static uint32_t Get(const uint8_t* p) { return *p; }
  static void Set(uint8_t* p, uint32_t v) { *p = static_cast<uint8_t>(v); }
};
template <>
struct TPx<2> {
  using T = uint16_t;
  static uint32_t Get(const uint8_t* p) { return *reinterpret_cast<const uint16_t*>(p); }
  static void Set(uint8_t* p, uint32_t v) { *reinterpret_cast<uint16_t*>(p) = static_cast<uint16_t>(v); }
};
template <>
struct TPx<3> {
  // Three bytes, low byte first, form the low 24 bits of the value; Set drops the top byte.
  static uint32_t Get(const uint8_t* p) { return p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16); }
  static void Set(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
  }
};
template <>
struct TPx<4> {
  using T = uint32_t;
  static uint32_t Get(const uint8_t* p) { return *reinterpret_cast<const uint32_t*>(p); }
  static void Set(uint8_t* p, uint32_t v) { *reinterpret_cast<uint32_t*>(p) = v; }
};

// Calls f with the bytes-per-pixel as a compile-time constant.
template <typename F>
void DispatchBpp(int32_t bpp, F&& f) {
  // Any other byte count calls nothing, so pixel work on such a format does nothing.
  switch (bpp) {
    case 1: f(std::integral_constant<int, 1>{}); break;
    case 2: f(std::integral_constant<int, 2>{}); break;
    case 3: f(std::integral_constant<int, 3>{}); break;
    case 4: f(std::integral_constant<int, 4>{}); break;
    default: break;
  }
}

// Keyed selects over typed words: plain loops the compiler vectorises (kept out of line so
// that they are vectorised on their own, not folded into the callers' row loops).
[[gnu::noinline]] void KeyedSpan16(uint16_t* __restrict d, const uint16_t* __restrict s, int32_t n, uint16_t k) {
  // Key pixels write d[i] back unchanged instead of being skipped, which keeps the loop free of
  // branches so it can vectorise. __restrict tells the compiler that d and s do not overlap.
  for (int32_t i = 0; i < n; ++i) {
    const uint16_t v = s[i];
    d[i] = v == k ? d[i] : v;
  }
}

[[gnu::noinline]] void KeyedSpan32(uint32_t* __restrict d, const uint32_t* __restrict s, int32_t n, uint32_t k) {
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t v = s[i];
    d[i] = v == k ? d[i] : v;
  }
}

// A short copy done inline with a few possibly overlapping fixed-size moves (sprite rows are
// short; a library call per row costs more than the copy); long ones go to memcpy.
inline void CopyBytes(uint8_t* d, const uint8_t* s, std::size_t n) {
  // The size arrives as a type, so each memcpy has a compile-time length and becomes one
  // fixed-width move.
  auto move = [](uint8_t* to, const uint8_t* from, auto size) { std::memcpy(to, from, decltype(size)::value); };
  using S16 = std::integral_constant<std::size_t, 16>;
  using S8 = std::integral_constant<std::size_t, 8>;
  using S4 = std::integral_constant<std::size_t, 4>;
  // From 65 to 255 bytes, 16-byte blocks are copied, then one final block ending exactly at n that
  // may repeat bytes. For example, n = 70 copies bytes 0..63, then 54..69.
  if (n > 64) {
    if (n >= 256) {
      std::memcpy(d, s, n);
      return;
    }
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) move(d + i, s + i, S16{});
    move(d + n - 16, s + n - 16, S16{});
  } else if (n > 32) {
    move(d, s, S16{});
    move(d + 16, s + 16, S16{});
    move(d + n - 32, s + n - 32, S16{});
    move(d + n - 16, s + n - 16, S16{});
  } else if (n > 16) {
    move(d, s, S16{});
    move(d + n - 16, s + n - 16, S16{});
  } else if (n >= 8) {
    // The same front-and-back pattern serves 8 to 16 bytes and 4 to 7 bytes; where the moves
    // overlap, they write the same bytes.
    move(d, s, S8{});
    move(d + n - 8, s + n - 8, S8{});
  } else if (n >= 4) {
    move(d, s, S4{});
    move(d + n - 4, s + n - 4, S4{});
  } else {
    // Under 4 bytes the copy goes byte by byte, and n = 0 copies nothing.
    for (std::size_t i = 0; i < n; ++i) d[i] = s[i];
  }
}

// One row of an equal-size copy.
template <int B>
void CopyRow(uint8_t* d, const uint8_t* s, int32_t n, bool keyed, uint32_t key) {
  // An unkeyed row is a plain byte copy whatever the pixel size.
  if (!keyed) {
    CopyBytes(d, s, static_cast<std::size_t>(n) * B);
    return;
  }
  // 2- and 4-byte pixels use the vectorised keyed selects; 1- and 3-byte pixels compare each value
  // with the key and skip matches.
  if constexpr (B == 2) {
    KeyedSpan16(reinterpret_cast<uint16_t*>(d), reinterpret_cast<const uint16_t*>(s), n, static_cast<uint16_t>(key));
  } else if constexpr (B == 4) {
    KeyedSpan32(reinterpret_cast<uint32_t*>(d), reinterpret_cast<const uint32_t*>(s), n, key);
  } else {
    for (int32_t i = 0; i < n; ++i) {
      const uint32_t v = TPx<B>::Get(s + i * B);
      if (v != key) TPx<B>::Set(d + i * B, v);
    }
  }
}

template <int B>
void FillRow(uint8_t* d, int32_t n, uint32_t v) {
  // 2- and 4-byte fills write whole words, 1-byte fills use memset of the low byte, and 3-byte
  // fills store each pixel's bytes in turn.
  if constexpr (B == 2 || B == 4) {
    using T = typename TPx<B>::T;
    std::fill_n(reinterpret_cast<T*>(d), n, static_cast<T>(v));
  } else if constexpr (B == 1) {
    std::memset(d, static_cast<int>(v & 0xFF), static_cast<std::size_t>(n));
  } else {
    for (int32_t i = 0; i < n; ++i) TPx<B>::Set(d + i * B, v);
  }
}

// Each channel is taken out by its mask, mixed as (s*alpha + d*(255-alpha) + 127) / 255 and put
// back. Alpha 255 gives the source and 0 the destination, and a zero mask gives 0. For example, a
// 5-bit channel with s=31, d=0 and alpha=128 gives 4095 / 255 = 16.
uint32_t Blend(const TPixelFormat& f, uint32_t s, uint32_t d, uint32_t alpha) {
  auto mix = [&](uint32_t mask) -> uint32_t {
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const uint32_t sc = (s & mask) >> shift;
    const uint32_t dc = (d & mask) >> shift;
    const uint32_t c = (sc * alpha + dc * (255u - alpha) + 127u) / 255u;
    return (c << shift) & mask;
  };
  return mix(f.RedMask) | mix(f.GreenMask) | mix(f.BlueMask);
}

}  // namespace


// Every other count, 32 among them, gets the 8-8-8 format.
TPixelFormat PixelFormatForBitCount(int32_t bitCount) {
  switch (bitCount) {
    case 8: return PixelFormat332;
    case 15: return PixelFormat555;
    case 16: return PixelFormat565;
    case 24: return PixelFormat888Packed;
    default: return PixelFormat888;
  }
}

// Each 8-bit channel keeps as many top bits as its mask has, truncated rather than rounded,
// shifted to the mask's lowest bit. For example, red 200 under a 5-bit mask at bit 11 becomes 25
// << 11.
uint32_t ConvertRGB(const TPixelFormat& f, uint8_t red, uint8_t green, uint8_t blue) {
  auto put = [](uint32_t mask, uint8_t c) -> uint32_t {
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    return (uint32_t{c} >> (8 - bits)) << shift;
  };
  return put(f.RedMask, red) | put(f.GreenMask, green) | put(f.BlueMask, blue);
}

// ---------------------------------------------------------------------------------------
// TDirectDraw

TDirectDraw::TDirectDraw(TPixelFormat format, std::size_t videoMemoryBytes)
    : format_(format), videoBudget_(videoMemoryBytes) {}

// Each surface still registered has its buffer dropped and its device pointer cleared through
// DeviceGone, which gives no video memory back, so no surface calls into this device afterwards.
TDirectDraw::~TDirectDraw() {
  // Free what is still alive; the surface objects themselves belong to their owners.
  auto alive = surfaces_;
  surfaces_.clear();
  for (TDirectDrawSurface* s : alive) s->DeviceGone();
}

void TDirectDraw::Register(TDirectDrawSurface* surface) { surfaces_.push_back(surface); }

// Every entry equal to surface is erased; a surface that is not in the list is ignored.
void TDirectDraw::Unregister(TDirectDrawSurface* surface) {
  std::erase(surfaces_, surface);
}

// The two comparisons never form bytes + videoUsed_, so the sum cannot overflow. For example, with
// a budget of 8 MiB and 6 MiB used, a 3 MiB request fails and a 2 MiB one succeeds, filling the
// budget.
bool TDirectDraw::TakeVideoMemory(std::size_t bytes) {
  if (bytes > videoBudget_ || videoUsed_ > videoBudget_ - bytes) return false;
  videoUsed_ += bytes;
  return true;
}

// At most what is in use is given back, so the count never wraps below zero.
void TDirectDraw::GiveVideoMemory(std::size_t bytes) { videoUsed_ -= std::min(bytes, videoUsed_); }

// ---------------------------------------------------------------------------------------
// TDirectDrawSurface

struct TDirectDrawSurface::TBuffer {
  int32_t Width = 0;
  int32_t Height = 0;
  // Bytes from one row to the next: the row's bytes rounded up to a multiple of 4 by CreateSized;
  // it stays 0 for a primary.
  int32_t Pitch = 0;
  TPixelFormat Format{};
  std::vector<uint32_t> Storage;  // word-aligned pixel rows
  // The amount charged to the device's video budget when VideoMemory is set.
  std::size_t Bytes = 0;
  bool VideoMemory = false;
  // A primary has no storage; every pixel path here refuses it or returns early.
  bool Primary = false;
  // Set by the device's LoseSurfaces; drawing, locking and scanning refuse the surface until
  // RestoreLost clears the flag.
  bool Lost = false;
  uint8_t* Data() { return reinterpret_cast<uint8_t*>(Storage.data()); }
};

// Only surfaces with a buffer are marked; their storage stays as it is until it is restored.
void TDirectDraw::LoseSurfaces() {
  for (TDirectDrawSurface* s : surfaces_)
    if (s->buffer_) s->buffer_->Lost = true;
}

// Registering lets LoseSurfaces and the device's destructor reach this surface.
TDirectDrawSurface::TDirectDrawSurface(TDirectDraw* device) : device_(device) {
  if (device_) device_->Register(this);
}

// The buffer goes first, so its video memory returns to the device while the device pointer is
// still set.
TDirectDrawSurface::~TDirectDrawSurface() {
  DropBuffer();
  if (device_) device_->Unregister(this);
}

// The surface is marked changed before its pixels go, and the lock count and clip flag are reset
// together with the buffer.
void TDirectDrawSurface::DropBuffer() {
  Touch();
  if (buffer_ && buffer_->VideoMemory && device_) device_->GiveVideoMemory(buffer_->Bytes);
  buffer_.reset();
  lockCount_ = 0;
  cachedClip_ = false;
}

// Unlike DropBuffer, this gives no memory back and clears the device pointer, so a later
// CreateSized fails for want of a device.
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
// Without a buffer the device's format answers; with neither, a default-constructed format does.
TPixelFormat TDirectDrawSurface::PixelFormat() const {
  if (buffer_) return buffer_->Format;
  return device_ ? device_->PixelFormat() : TPixelFormat{};
}
bool TDirectDrawSurface::IsPrimary() const { return buffer_ && buffer_->Primary; }
// The result is cached by version and key and is rebuilt only when either has changed. Each row's
// spans of pixels other than the key become runs [Begin, End). rowRuns_[y] is the first run of row
// y, and a closing entry follows the last row, so rows y..y+h-1 own runs
// rowRuns_[y]..rowRuns_[y+h].
bool TDirectDrawSurface::KeyRuns() {
  if (runsVersion_ == version_ && runsKey_ == colorKey_) return runsUsable_;
  runsVersion_ = version_;
  runsKey_ = colorKey_;
  runs_.clear();
  rowRuns_.clear();
  runsUsable_ = false;
  // A missing or primary buffer has no runs, and the cache still records this version and key.
  if (!buffer_ || buffer_->Primary) return false;
  const int32_t w = buffer_->Width;
  // At most one run per 8 pixels, plus 16, is kept: a 64 x 64 sprite allows 4096/8 + 16 = 528
  // runs.
  const std::size_t limit = static_cast<std::size_t>(w) * static_cast<std::size_t>(buffer_->Height) / 8 + 16;
  rowRuns_.reserve(static_cast<std::size_t>(buffer_->Height) + 1);
  bool ok = true;
  DispatchBpp(buffer_->Format.BytesPerPixel(), [&](auto b) {
    constexpr int B = decltype(b)::value;
    for (int32_t y = 0; y < buffer_->Height && ok; ++y) {
      rowRuns_.push_back(static_cast<uint32_t>(runs_.size()));
      const uint8_t* row = Row(y);
      for (int32_t x = 0; x < w;) {
        while (x < w && TPx<B>::Get(row + x * B) == colorKey_) ++x;
        if (x == w) break;
        const int32_t begin = x;
        while (x < w && TPx<B>::Get(row + x * B) != colorKey_) ++x;
        runs_.push_back(TKeyRun{y, begin, x});
      }
      ok = runs_.size() <= limit;  // too scattered: the keyed select is cheaper than many runs
    }
  });
  rowRuns_.push_back(static_cast<uint32_t>(runs_.size()));
  runsUsable_ = ok;
  // Once the runs are given up, both lists are emptied, and the cached false answer stops rescans
  // until the version or the key changes.
  if (!ok) {
    runs_.clear();
    rowRuns_.clear();
  }
  return runsUsable_;
}

// Null for a missing, primary or lost buffer or a row out of range, so a caller must check the
// pointer before reading.
const uint8_t* TDirectDrawSurface::ScanLine(int32_t y) const {
  if (!buffer_ || buffer_->Primary || buffer_->Lost || y < 0 || y >= buffer_->Height) return nullptr;
  return Row(y);
}

bool TDirectDrawSurface::IsLost() const { return buffer_ && buffer_->Lost; }

// No checks are made here; the caller must hold a buffer with storage and pass a row in range.
uint8_t* TDirectDrawSurface::Row(int32_t y) { return buffer_->Data() + static_cast<std::size_t>(y) * buffer_->Pitch; }
const uint8_t* TDirectDrawSurface::Row(int32_t y) const {
  return buffer_->Data() + static_cast<std::size_t>(y) * buffer_->Pitch;
}

// The old buffer is dropped first, so a zero or negative size leaves the surface empty without an
// error.
void TDirectDrawSurface::CreateSized(int32_t width, int32_t height) {
  DropBuffer();
  if (width <= 0 || height <= 0) return;
  auto fail = [this] {
    lastError_ = DDErrOutOfMemory;
    throw EDirectDrawSurfaceError(FormatMessage(SCannotMade, {"Surface"}));
  };
  if (!device_) fail();
  const TPixelFormat format = device_->PixelFormat();
  // Rows are padded to whole 32-bit words: width 3 at 3 bytes per pixel is 9 bytes, padded to 12.
  const int64_t pitch = ((int64_t{width} * format.BytesPerPixel() + 3) / 4) * 4;
  const uint64_t bytes64 = static_cast<uint64_t>(pitch) * static_cast<uint64_t>(height);
  // The size is checked in 64 bits before narrowing, so a huge request fails instead of wrapping.
  if (bytes64 > kMaxSurfaceBytes) fail();
  const std::size_t bytes = static_cast<std::size_t>(bytes64);

  // Video memory is tried first unless system memory is flagged. The flag, once set, is not
  // cleared here, so later re-creations of this surface stay in system memory.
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
  // bytes / 4 is exact because the pitch is a multiple of 4; the words start at zero.
  b->Storage.assign(bytes / 4, 0);
  b->Bytes = bytes;
  b->VideoMemory = video;
  buffer_ = std::move(b);
  // A new buffer resets the key to 0 and clears the last error.
  colorKey_ = 0;
  lastError_ = 0;
}

// A primary gets a size and format but no storage, pitch or memory charge. It also marks the
// surface as owning its clip, which lets BlitRect on a surface without a buffer go on without
// throwing.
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

// The surface is re-created at the size of the source and the picture is drawn at its origin; an
// empty source leaves the surface empty.
void TDirectDrawSurface::LoadFromPicture(const TDIB& picture, const TRect& source) {
  CreateSized(source.Width(), source.Height());
  if (IsEmpty()) return;
  DrawPicture(picture, source, 0, 0);
}

void TDirectDrawSurface::DrawPicture(const TDIB& picture, const TRect& source, int32_t x, int32_t y) {
  // On a locked, lost or primary surface, or with an empty picture, nothing is drawn and no error
  // is recorded.
  if (!buffer_ || buffer_->Primary || buffer_->Lost || lockCount_ > 0 || picture.Empty()) return;
  // Cut the source to the picture and the destination to the surface, together.
  TRect src = IntersectRect(source, TRect{0, 0, picture.Width(), picture.Height()});
  if (src.IsEmpty()) return;
  // The destination moves by as much as the source was cut at its top-left: a source left of -2
  // becomes 0 and x grows by 2.
  x += src.Left - source.Left;
  y += src.Top - source.Top;
  TRect dst = IntersectRect(Bounds(x, y, src.Width(), src.Height()), ClientRect());
  if (dst.IsEmpty()) return;
  Touch();
  // Likewise, the destination's cut at its top-left moves the source by the same amount, keeping
  // pixels aligned.
  src.Left += dst.Left - x;
  src.Top += dst.Top - y;
  const int32_t w = dst.Width();
  const int32_t h = dst.Height();
  const TPixelFormat f = buffer_->Format;
  const int32_t bpp = f.BytesPerPixel();
  const TDIBSharedImage& im = picture.SharedImage();
  const int32_t bc = picture.BitCount();

  // The palette converted once for paletted pictures.
  std::array<uint32_t, 256> lut{};
  // Pictures of 8 bits or fewer index a 256-entry palette, converted here once into raw device
  // values.
  if (bc <= 8)
    for (std::size_t i = 0; i < 256; ++i) {
      const TRGBQuad& q = im.Palette[i];
      lut[i] = ConvertRGB(f, q.Red, q.Green, q.Blue);
    }
  const TPixelLayout& l = im.Layout;
  // One row of converted values is built, then stored with the pixel size fixed at compile time.
  std::vector<uint32_t> row(static_cast<std::size_t>(w));
  for (int32_t j = 0; j < h; ++j) {
    const uint8_t* s = picture.ScanLine(src.Top + j);
    for (int32_t i = 0; i < w; ++i) {
      const int32_t sx = src.Left + i;
      uint32_t out = 0;
      switch (bc) {
        // 1-bit pixels are packed most significant bit first, eight to a byte; 4-bit pixels are
        // packed high nibble first.
        case 1: out = lut[(s[sx >> 3] >> (7 - (sx & 7))) & 1u]; break;
        case 4: out = lut[(sx & 1) == 0 ? s[sx >> 1] >> 4 : s[sx >> 1] & 0x0F]; break;
        case 8: out = lut[s[sx]]; break;
        case 16: {
          // A 16-bit pixel is a little-endian word, split by the layout's bit counts into red
          // above green above blue. Each channel is widened to 8 bits with rounding: a 5-bit 16
          // gives (4080 + 15) / 31 = 132.
          const uint32_t v = s[2 * sx] | (uint32_t{s[2 * sx + 1]} << 8);
          const TColor c = [&] {
            auto widen = [](uint32_t v2, int32_t bits) -> uint8_t {
              if (bits <= 0) return 0;
              const uint32_t max = (1u << bits) - 1u;
              return static_cast<uint8_t>((v2 * 255u + max / 2) / max);
            };
            return MakeColor(widen((v >> (l.GreenBits + l.BlueBits)) & ((1u << l.RedBits) - 1u), l.RedBits),
                             widen((v >> l.BlueBits) & ((1u << l.GreenBits) - 1u), l.GreenBits),
                             widen(v & ((1u << l.BlueBits) - 1u), l.BlueBits));
          }();
          out = ConvertRGB(f, ColorRed(c), ColorGreen(c), ColorBlue(c));
          break;
        }
        // 24- and 32-bit pixels hold blue, green and red from the low byte up.
        case 24: out = ConvertRGB(f, s[3 * sx + 2], s[3 * sx + 1], s[3 * sx]); break;
        case 32: out = ConvertRGB(f, s[4 * sx + 2], s[4 * sx + 1], s[4 * sx]); break;
        default: break;
      }
      row[static_cast<std::size_t>(i)] = out;
    }
    uint8_t* d = Row(dst.Top + j) + static_cast<std::size_t>(dst.Left) * bpp;
    DispatchBpp(bpp, [&](auto b) {
      constexpr int B = decltype(b)::value;
      for (int32_t i = 0; i < w; ++i) TPx<B>::Set(d + i * B, row[static_cast<std::size_t>(i)]);
    });
  }
}

// Finds the raw value a colour becomes by drawing it through the picture path into pixel (0, 0),
// reading it back and restoring the old pixel, so it matches loaded pictures. A lost or locked
// surface answers 0, because the read is refused.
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

// Keyed copies and key runs compare this raw value bit for bit with source pixels.
void TDirectDrawSurface::SetKeyColor(uint32_t rawValue) {
  if (!buffer_) return;
  colorKey_ = rawValue;
}

void TDirectDrawSurface::FillSolid(uint32_t rawValue) {
  if (!buffer_) return;
  FillRect(ClientRect(), rawValue);
}

// A primary is ignored without an error, while a lost or locked surface records one; the rectangle
// is cut to the surface.
void TDirectDrawSurface::FillRect(const TRect& rect, uint32_t rawValue) {
  if (!buffer_ || buffer_->Primary) return;
  if (buffer_->Lost) {
    lastError_ = DDErrSurfaceLost;
    return;
  }
  if (lockCount_ > 0) {
    lastError_ = DDErrLocked;
    return;
  }
  const TRect r = IntersectRect(rect, ClientRect());
  if (r.IsEmpty()) return;
  Touch();
  const int32_t bpp = buffer_->Format.BytesPerPixel();
  DispatchBpp(bpp, [&](auto b) {
    constexpr int B = decltype(b)::value;
    // When the fill spans whole rows and the rows are unpadded, all rows form one block: 320
    // pixels at 2 bytes make a 640-byte pitch, so a full-width band is filled in one call.
    if (r.Left == 0 && r.Width() == buffer_->Width && buffer_->Pitch == buffer_->Width * B) {
      FillRow<B>(Row(r.Top), r.Width() * r.Height(), rawValue);  // one contiguous block
      return;
    }
    for (int32_t y = r.Top; y < r.Bottom; ++y) FillRow<B>(Row(y) + static_cast<std::size_t>(r.Left) * B, r.Width(), rawValue);
  });
}

// Copies src of source into dest, stretched by centre sampling when the sizes differ, leaving out
// key pixels when keyed. The checks run in order and record lastError_: missing buffer, lost,
// locked, a source rectangle outside the source or on a primary, then differing formats. Only a
// destination with neither buffer nor own clip throws.
bool TDirectDrawSurface::BlitRect(const TRect& dest, const TRect& src, TDirectDrawSurface* source, bool keyed) {
  if (!source || dest.IsEmpty() || src.IsEmpty()) return false;
  if (!buffer_ && !ownClip_) {
    lastError_ = DDErrNoSurface;
    throw EDirectDrawSurfaceError(FormatMessage(SNotMade, {"IDirectDrawSurface"}));
  }
  if (!ownClip_) cachedClip_ = true;  // the whole-surface clip region, made once and kept
  if (!buffer_ || !source->buffer_) {
    lastError_ = DDErrNoSurface;
    return false;
  }
  if (buffer_->Lost || source->buffer_->Lost) {
    lastError_ = DDErrSurfaceLost;
    return false;
  }
  if (lockCount_ > 0 || source->lockCount_ > 0) {
    lastError_ = DDErrLocked;
    return false;
  }
  if (!source->ClientRect().Contains(src) || source->buffer_->Primary) {
    lastError_ = DDErrInvalidRect;
    return false;
  }
  if (!(buffer_->Format == source->buffer_->Format)) {
    lastError_ = DDErrWrongFormat;
    return false;
  }
  lastError_ = 0;
  if (buffer_->Primary) return true;  // the screen is the presenter's; nothing to keep here

  const TRect clip = IntersectRect(dest, ClientRect());
  if (clip.IsEmpty()) return true;
  // Marked as changed once the copy is done (the source may be this very surface).
  struct TTouchAtEnd {
    TDirectDrawSurface& s;
    // The guard runs on every return below, the early ones included.
    ~TTouchAtEnd() { s.Touch(); }
  } touch{*this};
  const int32_t bpp = buffer_->Format.BytesPerPixel();
  // The key is the source's, read once before copying.
  const uint32_t key = source->colorKey_;
  const int32_t w = clip.Width();
  const int32_t h = clip.Height();

  // A copy within one surface whose rectangles overlap goes through a temporary copy.
  const uint8_t* sbase = source->buffer_->Data();
  int32_t spitch = source->buffer_->Pitch;
  TRect s = src;
  std::unique_ptr<uint8_t[]> temp;  // (a pointer: nothing to set up on the common path)
  // Only an overlapping copy within one surface is staged. The temporary holds src packed at src
  // width times bpp, and s is rebased to it at (0, 0).
  if (source == this && !IntersectRect(src, dest).IsEmpty()) {
    spitch = src.Width() * bpp;
    temp = std::make_unique<uint8_t[]>(static_cast<std::size_t>(spitch) * static_cast<std::size_t>(src.Height()));
    for (int32_t y = 0; y < src.Height(); ++y)
      std::memcpy(temp.get() + static_cast<std::size_t>(y) * spitch,
                  Row(src.Top + y) + static_cast<std::size_t>(src.Left) * bpp, static_cast<std::size_t>(spitch));
    sbase = temp.get();
    s = TRect{0, 0, src.Width(), src.Height()};
  }

  // At equal sizes, the clip's offset into dest maps straight to the source start: a dest left of
  // -5, clipped to 0, starts 5 pixels into the source.
  if (dest.Width() == src.Width() && dest.Height() == src.Height()) {
    const int32_t sx = s.Left + (clip.Left - dest.Left);
    const int32_t sy = s.Top + (clip.Top - dest.Top);
    // Runs are used only when reading the source itself, not the staged copy, and only while
    // KeyRuns finds them worth keeping. Runs hold source rows and columns, so one fixed offset
    // places each run in the destination.
    if (keyed && !temp && source->KeyRuns()) {
      // Copy the source's runs of drawn pixels; key pixels are never looked at. One flat walk over the runs of the rows copied; each is cut to the columns copied.
      const TKeyRun* run = source->runs_.data() + source->rowRuns_[static_cast<std::size_t>(sy)];
      const TKeyRun* last = source->runs_.data() + source->rowRuns_[static_cast<std::size_t>(sy + h)];
      const int32_t sr = sx + w;
      const std::ptrdiff_t dpitch = buffer_->Pitch;
      // Destination byte of source pixel (x, row): doff + row * dpitch + x * bpp.
      const std::ptrdiff_t doff = static_cast<std::ptrdiff_t>(clip.Top - sy) * dpitch +
                                  static_cast<std::ptrdiff_t>(clip.Left - sx) * bpp;
      uint8_t* dbase = buffer_->Data();
      for (; run != last; ++run) {
        // Each run is cut to the copied columns [sx, sr); a run wholly outside them copies
        // nothing.
        const int32_t a = std::max(sx, run->Begin);
        const int32_t e = std::min(sr, run->End);
        if (a < e)
          CopyBytes(dbase + (doff + run->Row * dpitch + static_cast<std::ptrdiff_t>(a) * bpp),
                    sbase + static_cast<std::ptrdiff_t>(run->Row) * spitch + static_cast<std::ptrdiff_t>(a) * bpp,
                    static_cast<std::size_t>(e - a) * bpp);
      }
      return true;
    }
    // Otherwise the copy goes row by row, keyed or plain.
    DispatchBpp(bpp, [&](auto b) {
      constexpr int B = decltype(b)::value;
      for (int32_t j = 0; j < h; ++j)
        CopyRow<B>(Row(clip.Top + j) + static_cast<std::size_t>(clip.Left) * B,
                   sbase + static_cast<std::size_t>(sy + j) * spitch + static_cast<std::size_t>(sx) * B, w, keyed, key);
    });
    return true;
  }

  // Scaled: each destination pixel takes the source pixel under its centre.
  const int64_t dw = dest.Width(), dh = dest.Height(), sw = src.Width(), sh = src.Height();
  // Each destination column's centre maps to floor((2i+1) * sw / (2 * dw)), computed once for all
  // rows. Stretching 2 pixels to 4 maps 0,1,2,3 to 0,0,1,1.
  std::vector<int32_t> xmap(static_cast<std::size_t>(w));
  for (int32_t i = 0; i < w; ++i)
    xmap[static_cast<std::size_t>(i)] = s.Left + static_cast<int32_t>(((2 * int64_t{clip.Left + i - dest.Left} + 1) * sw) / (2 * dw));
  DispatchBpp(bpp, [&](auto b) {
    constexpr int B = decltype(b)::value;
    for (int32_t j = 0; j < h; ++j) {
      // Rows follow the same centre rule, counted from dest.Top, so the clip's offset is added
      // back.
      const int32_t sy = s.Top + static_cast<int32_t>(((2 * int64_t{clip.Top + j - dest.Top} + 1) * sh) / (2 * dh));
      const uint8_t* srow = sbase + static_cast<std::size_t>(sy) * spitch;
      uint8_t* drow = Row(clip.Top + j) + static_cast<std::size_t>(clip.Left) * B;
      for (int32_t i = 0; i < w; ++i) {
        const uint32_t v = TPx<B>::Get(srow + static_cast<std::size_t>(xmap[static_cast<std::size_t>(i)]) * B);
        // A scaled copy compares each pixel with the key; no runs are used.
        if (!keyed || v != key) TPx<B>::Set(drow + static_cast<std::size_t>(i) * B, v);
      }
    }
  });
  return true;
}

// Draws src scaled to width x height and turned by angle about a pivot placed at (x, y); cx and cy
// are the pivot as fractions of the size. Each destination pixel in the turned box is mapped back
// to a source pixel. A same-surface copy, mismatched formats, a source rectangle outside the
// source or a refused lock draws nothing.
void TDirectDrawSurface::BlitRotated(int32_t x, int32_t y, int32_t width, int32_t height, const TRect& src,
                                     TDirectDrawSurface& source, double cx, double cy, int32_t angle, bool keyed) {
  if (width <= 0 || height <= 0 || !buffer_ || !source.buffer_ || src.IsEmpty()) return;
  if (!source.ClientRect().Contains(src) || &source == this) return;
  if (!(buffer_->Format == source.buffer_->Format)) return;

  // Both surfaces stay locked for the whole draw, and the guard unlocks them in reverse order on
  // every return.
  TLockDescription dd, sd;
  if (!LockPixels(dd)) return;
  if (!source.LockPixels(sd)) {
    UnlockPixels();
    return;
  }
  struct TUnlock {
    TDirectDrawSurface& a;
    TDirectDrawSurface& b;
    ~TUnlock() {
      b.UnlockPixels();
      a.UnlockPixels();
    }
  } unlock{*this, source};

  const double c = TableCos(angle);
  const double s = TableSin(angle);
  const double W = width, H = height;

  // Bounding box of the four turned corners, cut to the destination.
  int64_t minX = INT64_MAX, minY = INT64_MAX, maxX = INT64_MIN, maxY = INT64_MIN;
  for (int k = 0; k < 4; ++k) {
    const double u = (k & 1) ? W : 0.0;
    const double v = (k & 2) ? H : 0.0;
    // Corners are taken relative to the pivot and rounded to whole pixels before turning: width 32
    // with cx 0.5 gives -16 and +16.
    const double du = std::round(u - cx * W);
    const double dv = std::round(v - cy * H);
    const int64_t px = x + std::llround(du * c - dv * s);
    const int64_t py = y + std::llround(du * s + dv * c);
    minX = std::min(minX, px);
    maxX = std::max(maxX, px);
    minY = std::min(minY, py);
    maxY = std::max(maxY, py);
  }
  minX = std::max<int64_t>(minX, 0);
  minY = std::max<int64_t>(minY, 0);
  // The box is cut to the surface, with exclusive upper ends.
  maxX = std::min<int64_t>(maxX, Width());
  maxY = std::min<int64_t>(maxY, Height());
  if (minX >= maxX || minY >= maxY) return;

  // The inverse mapping in 16.16 fixed point.
  const double sw = src.Width(), sh = src.Height();
  // Steps of the inverse map, including the scale src/size: one pixel right moves the source point
  // by (rx, ry), one row down by (dx, dy). With c = 1, s = 0 and sw = W, rx is 65536 and ry is 0.
  const int64_t rx = std::llround(sw * c / W * 65536.0);    // one pixel right
  const int64_t ry = std::llround(-sh * s / H * 65536.0);
  const int64_t dx = std::llround(sw * s / W * 65536.0);    // one row down
  const int64_t dy = std::llround(sh * c / H * 65536.0);
  const int64_t ox = std::llround((src.Left + cx * sw) * 65536.0);  // source point of (x, y)
  const int64_t oy = std::llround((src.Top + cy * sh) * 65536.0);
  // The source rectangle in fixed point; only points inside it are read.
  const int64_t loX = int64_t{src.Left} << 16, hiX = int64_t{src.Right} << 16;
  const int64_t loY = int64_t{src.Top} << 16, hiY = int64_t{src.Bottom} << 16;
  const uint32_t key = source.colorKey_;
  const int32_t bpp = buffer_->Format.BytesPerPixel();

  DispatchBpp(bpp, [&](auto b) {
    constexpr int B = decltype(b)::value;
    for (int64_t py = minY; py < maxY; ++py) {
      // Source point of pixel (px, py) is (ax + px * rx, ay + px * ry).
      const int64_t ax = ox + (py - y) * dx - int64_t{x} * rx;
      const int64_t ay = oy + (py - y) * dy - int64_t{x} * ry;
      int64_t f1, l1, f2, l2;
      // SolveSpan gives the px for which the source x stays in [loX, hiX), and likewise for y.
      // Their overlap with the box is the stretch of this row that reads inside src, so the inner
      // loop needs no bounds checks.
      SolveSpan(ax, rx, loX, hiX, f1, l1);
      SolveSpan(ay, ry, loY, hiY, f2, l2);
      const int64_t first = std::max({minX, f1, f2});
      const int64_t last = std::min({maxX - 1, l1, l2});
      if (first > last) continue;
      int64_t sxf = ax + first * rx;
      int64_t syf = ay + first * ry;
      uint8_t* d = dd.Bits + py * dd.Pitch + first * B;
      for (int64_t px = first; px <= last; ++px, d += B, sxf += rx, syf += ry) {
        // The integer part (>> 16) of the point picks the source pixel, with no filtering.
        const uint32_t v = TPx<B>::Get(sd.Bits + (syf >> 16) * sd.Pitch + (sxf >> 16) * B);
        if (!keyed || v != key) TPx<B>::Set(d, v);
      }
    }
  });
}

// Mixes a centre-sampled, stretched copy of src into dest by alpha out of 255, channel by channel.
// Alpha outside 0..255 is clamped, and key pixels are left out when keyed. It works through locks,
// so a missing, primary, lost or locked surface draws nothing.
void TDirectDrawSurface::BlitBlended(const TRect& dest, const TRect& src, TDirectDrawSurface& source,
                                     int32_t alpha, bool keyed) {
  if (dest.IsEmpty() || src.IsEmpty() || !buffer_ || !source.buffer_ || &source == this) return;
  if (!source.ClientRect().Contains(src) || !(buffer_->Format == source.buffer_->Format)) return;
  alpha = std::clamp(alpha, 0, 255);
  TLockDescription dd, sd;
  if (!LockPixels(dd)) return;
  if (!source.LockPixels(sd)) {
    UnlockPixels();
    return;
  }
  // An empty clip runs no rows, though both locks are still taken and released.
  const TRect clip = IntersectRect(dest, ClientRect());
  const TPixelFormat f = buffer_->Format;
  const uint32_t key = source.colorKey_;
  DispatchBpp(f.BytesPerPixel(), [&](auto b) {
    constexpr int B = decltype(b)::value;
    for (int32_t py = clip.Top; py < clip.Bottom; ++py) {
      // The same centre rule as the scaled BlitRect, worked out here per pixel.
      const int64_t sy = src.Top + ((2 * int64_t{py - dest.Top} + 1) * src.Height()) / (2 * int64_t{dest.Height()});
      for (int32_t px = clip.Left; px < clip.Right; ++px) {
        const int64_t sx = src.Left + ((2 * int64_t{px - dest.Left} + 1) * src.Width()) / (2 * int64_t{dest.Width()});
        const uint32_t v = TPx<B>::Get(sd.Bits + sy * sd.Pitch + sx * B);
        if (keyed && v == key) continue;
        uint8_t* d = dd.Bits + static_cast<int64_t>(py) * dd.Pitch + static_cast<int64_t>(px) * B;
        // The destination pixel is read first, so the mix is taken with what is already there.
        TPx<B>::Set(d, Blend(f, v, TPx<B>::Get(d), static_cast<uint32_t>(alpha)));
      }
    }
  });
  // The surfaces are unlocked in the reverse order of locking.
  source.UnlockPixels();
  UnlockPixels();
}

// One lock is held at a time. The refusals come in order: missing or primary, already locked,
// lost, then the device refusing. No rect, or one equal to the surface, locks everything; any
// other rect must be nonempty and inside the surface. Bits points at the rectangle's first pixel,
// and Pitch stays the full row pitch.
bool TDirectDrawSurface::LockPixels(TLockDescription& out, const std::optional<TRect>& rect) {
  if (!buffer_ || buffer_->Primary) {
    lastError_ = DDErrNoSurface;
    return false;
  }
  if (lockCount_ > 0) {
    lastError_ = DDErrLocked;
    return false;
  }
  if (buffer_->Lost) {
    lastError_ = DDErrSurfaceLost;
    return false;
  }
  if (device_ && device_->LocksRefused()) {
    lastError_ = DDErrRefused;
    return false;
  }
  TRect r = ClientRect();
  if (rect && !(*rect == r)) {
    if (rect->IsEmpty() || !r.Contains(*rect)) {
      lastError_ = DDErrInvalidRect;
      return false;
    }
    r = *rect;
  }
  const int32_t bpp = buffer_->Format.BytesPerPixel();
  out.Bits = Row(r.Top) + static_cast<std::size_t>(r.Left) * bpp;
  out.Pitch = buffer_->Pitch;
  out.Width = r.Width();
  out.Height = r.Height();
  out.Format = buffer_->Format;
  out.ColorKey = colorKey_;
  // The count reaches at most 1, since a second lock is refused above.
  lockCount_ = 1;
  Touch();  // the holder of a lock may write
  return true;
}

// Unlocking a surface that is not locked does nothing.
void TDirectDrawSurface::UnlockPixels() {
  if (lockCount_ > 0) --lockCount_;
}

// The read goes through a full lock, so a locked, lost or primary surface answers 0, like a pixel
// out of range. Taking the lock also marks the surface changed.
uint32_t TDirectDrawSurface::ReadPixel(int32_t x, int32_t y) {
  if (x < 0 || y < 0 || x >= Width() || y >= Height()) return 0;
  TLockDescription d;
  if (!LockPixels(d)) return 0;
  uint32_t v = 0;
  const uint8_t* p = d.Bits + static_cast<std::size_t>(y) * d.Pitch;
  DispatchBpp(d.Format.BytesPerPixel(), [&](auto b) {
    constexpr int B = decltype(b)::value;
    v = TPx<B>::Get(p + static_cast<std::size_t>(x) * B);
  });
  UnlockPixels();
  return v;
}

// A pixel out of range or a refused lock drops the write; only LockPixels records an error.
void TDirectDrawSurface::WritePixel(int32_t x, int32_t y, uint32_t rawValue) {
  if (x < 0 || y < 0 || x >= Width() || y >= Height()) return;
  TLockDescription d;
  if (!LockPixels(d)) return;
  uint8_t* p = d.Bits + static_cast<std::size_t>(y) * d.Pitch;
  DispatchBpp(d.Format.BytesPerPixel(), [&](auto b) {
    constexpr int B = decltype(b)::value;
    TPx<B>::Set(p + static_cast<std::size_t>(x) * B, rawValue);
  });
  UnlockPixels();
}

// No buffer answers false, and a buffer that is not lost answers true untouched. Otherwise the
// device may refuse, which leaves the surface lost and records the error.
bool TDirectDrawSurface::RestoreLost() {
  if (!buffer_) return false;
  if (!buffer_->Lost) return true;
  if (device_ && device_->RestoreRefused()) {
    lastError_ = DDErrSurfaceLost;
    return false;
  }
  buffer_->Lost = false;
  Touch();
  // The memory comes back with whatever it held: undefined contents.
  std::fill(buffer_->Storage.begin(), buffer_->Storage.end(), 0xA5C3A5C3u);
  return true;
}

}  // namespace quellrun
