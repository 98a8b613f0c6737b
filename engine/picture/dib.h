// SPDX-License-Identifier: GPL-3.0-or-later
// dib.h -- TDIB, the device-independent picture: the stored picture format, its reader and writer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/byte_stream.h"
#include "engine/core/engine_error.h"
#include "engine/core/geometry.h"

namespace quellrun {

// How red, green and blue are packed into a 16-, 24- or 32-bit pixel: always red highest,
// blue lowest. Twelve signed 32-bit fields, in this order.
struct TPixelLayout {
  int32_t RedMask = 0;
  int32_t GreenMask = 0;
  int32_t BlueMask = 0;
  int32_t RedBits = 0;
  int32_t GreenBits = 0;
  int32_t BlueBits = 0;
  int32_t RedShift = 0;
  int32_t GreenShift = 0;
  int32_t BlueShift = 0;
  int32_t RedFill = 0;
  int32_t GreenFill = 0;
  int32_t BlueFill = 0;

  // The layout for channel widths r, g, b (each 0..8; red packed highest).
  static constexpr TPixelLayout Make(int32_t r, int32_t g, int32_t b) {
    TPixelLayout l;
    l.RedMask = static_cast<int32_t>(((1u << r) - 1u) << (g + b));
    l.GreenMask = static_cast<int32_t>(((1u << g) - 1u) << b);
    l.BlueMask = static_cast<int32_t>((1u << b) - 1u);
    l.RedBits = r;
    l.GreenBits = g;
    l.BlueBits = b;
    l.RedShift = r + g + b - 8;
    l.GreenShift = g + b - 8;
    l.BlueShift = 8 - b;
    l.RedFill = 8 - r;
    l.GreenFill = 8 - g;
    l.BlueFill = 8 - b;
    return l;
  }
  friend constexpr bool operator==(const TPixelLayout&, const TPixelLayout&) = default;
};

inline constexpr TPixelLayout Layout888 = TPixelLayout::Make(8, 8, 8);
inline constexpr TPixelLayout Layout555 = TPixelLayout::Make(5, 5, 5);
inline constexpr TPixelLayout Layout565 = TPixelLayout::Make(5, 6, 5);

// One palette entry as stored: blue, green, red, reserved.
struct TRGBQuad {
  uint8_t Blue = 0;
  uint8_t Green = 0;
  uint8_t Red = 0;
  uint8_t Reserved = 0;
  friend constexpr bool operator==(const TRGBQuad&, const TRGBQuad&) = default;
};

using TPalette = std::array<TRGBQuad, 256>;

// The largest pixel store the reader or SetSize will make (bytes); larger requests raise
// EOutOfResources "DIB cannot be made".
inline constexpr std::size_t MaxDIBStoreBytes = std::size_t{256} << 20;

// The reference-counted pixel store shared between copies of a TDIB. Holds the header
// block to write, the pixel bytes (bottom row first) or, for run-length data, the
// compressed bytes until pixels are first needed.
class TDIBSharedImage {
 public:
  int32_t Width = 0;
  int32_t Height = 0;  // always >= 0
  int32_t BitCount = 0;
  int32_t RowStride = 0;
  TPixelLayout Layout = Layout888;
  TPalette Palette{};
  // Header, masks (16 and 32 bits per pixel) and palette (1, 4, 8 bits per pixel) as written.
  std::vector<uint8_t> Header;
  // RowStride * Height bytes, bottom row first; empty while Compressed.
  std::vector<uint8_t> Pixels;
  // Run-length data kept as read: compression 1 (8 bits per pixel) or 2 (4 bits per pixel).
  std::vector<uint8_t> CompressedData;
  uint32_t Compression = 0;  // 1 or 2 while compressed, else 0 or 3 as in Header
  bool Compressed = false;

  // Expands run-length data into Pixels (once). Runs or deltas that would leave the
  // picture end the expansion with EInvalidGraphic "DIB is invalid".
  void Decompress();
  // Rebuilds Header from the fields (size 40, planes 1, masks, palette).
  void BuildHeader();
};

// A device-independent picture: bit count 1, 4, 8, 16, 24 or 32 (0 when empty), a palette of
// 256 entries and a pixel store shared copy-on-write between copies.
class TDIB {
 public:
  static constexpr std::string_view ClassName = "TDIB";
  static constexpr std::string_view Extension = "dib";
  static constexpr std::string_view Description = "Device Independent Bitmap";

  TDIB();
  TDIB(const TDIB& other) = default;             // shares the store
  TDIB& operator=(const TDIB& other) = default;  // shares the store
  TDIB(TDIB&&) noexcept = default;
  TDIB& operator=(TDIB&&) noexcept = default;
  ~TDIB() = default;

  // Reads a picture payload. On success the picture switches to the new store; on failure
  // it is unchanged and the error (EInvalidGraphic, EInvalidGraphicOperation,
  // EOutOfResources, EReadError) propagates.
  // pixelOffset, when given, is where the pixel bytes start in the reader (a file's own
  // offset field); the bytes between the palette and there are skipped.
  void ReadPicture(TByteReader& in, std::optional<std::size_t> pixelOffset = std::nullopt);
  // Convenience: reads a whole payload from a byte block.
  void ReadPicture(std::span<const uint8_t> payload);
  // Writes the header block and the pixel bytes (or the compressed bytes while still
  // compressed); an empty picture writes nothing.
  void WritePicture(TByteWriter& out) const;
  std::vector<uint8_t> WritePicture() const;

  // A Picture.Data value: 1 byte n, n bytes of class name, then the payload. The class
  // name must be "TDIB" (case-insensitive); n = 0 means an empty picture. Any other class
  // name raises EInvalidGraphic "Unknown picture format (%s)".
  void ReadPictureData(std::span<const uint8_t> data);
  std::vector<uint8_t> WritePictureData() const;

  bool Empty() const { return image_->BitCount == 0; }
  int32_t Width() const { return image_->Width; }
  int32_t Height() const { return image_->Height; }
  int32_t BitCount() const { return image_->BitCount; }
  int32_t RowStride() const { return image_->RowStride; }
  const TPixelLayout& PixelLayout() const { return image_->Layout; }
  const TPalette& Palette() const { return image_->Palette; }
  // Replaces the palette (gives the picture a private store first).
  void SetPalette(const TPalette& palette);
  void SetPaletteEntry(int index, TRGBQuad entry);
  // True while run-length data has not been expanded yet.
  bool IsCompressed() const { return image_->Compressed; }

  // A new store of that size. Keeps the palette; keeps the layout when it suits the bit
  // count (else 5-5-5 for 16 bits, 8-8-8 otherwise). Nothing happens when size, bit count
  // and layout are unchanged; a width or height <= 0 makes the picture empty.
  void SetSize(int32_t width, int32_t height, int32_t bitCount);
  void SetSize(int32_t width, int32_t height, int32_t bitCount, const TPixelLayout& layout);
  void Clear();  // back to the shared empty store

  // The pixel bytes of row y counted from the top (expands run-length data first).
  const uint8_t* ScanLine(int32_t y) const;
  // Writable row y from the top; gives the picture a private store first.
  uint8_t* ScanLineForWrite(int32_t y);
  // The whole pixel block, bottom row first (expands run-length data first).
  std::span<const uint8_t> PixelBytes() const;

  // Raw value of pixel (x, y) (x from the left, y from the top); 0 outside.
  uint32_t Pixel(int32_t x, int32_t y) const;
  // Stores a raw value when (x, y) lies inside.
  void SetPixel(int32_t x, int32_t y, uint32_t value);
  // The colour of pixel (x, y) as a colour value (palette looked up, channels widened to
  // 8 bits as round(v * 255 / max)); 0 outside.
  TColor PixelColor(int32_t x, int32_t y) const;

  // True when both pictures use the same store (copy-on-write sharing).
  bool SharesStoreWith(const TDIB& other) const { return image_ == other.image_; }
  // The store itself (shared); for callers that convert whole rows.
  const TDIBSharedImage& SharedImage() const;

  static int32_t CalcRowStride(int32_t bitCount, int32_t width);

 private:
  void MakeUnique();
  std::shared_ptr<TDIBSharedImage> image_;
};

// The 1024-byte Items.ColorTable value of an image list: 256 entries (blue, green, red,
// reserved), read and written as they are.
using TColorTable = std::array<TRGBQuad, 256>;
// Reads exactly 1024 bytes; a different length raises EInvalidGraphic "DIB is invalid".
TColorTable ReadColorTable(std::span<const uint8_t> data);
std::vector<uint8_t> WriteColorTable(const TColorTable& table);

// Message texts of the picture reader.
inline constexpr std::string_view SInvalidDIB = "DIB is invalid";
inline constexpr std::string_view SInvalidDIBBitCount = "Bitcount in invalid (%d)";
inline constexpr std::string_view SInvalidDIBPixelFormat = "PixelFormat in invalid";
inline constexpr std::string_view SUnknownPictureFormat = "Unknown picture format (%s)";

}  // namespace quellrun
