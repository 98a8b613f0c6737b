// SPDX-License-Identifier: GPL-3.0-or-later
// dib.cpp -- reading, expanding and writing the stored picture format; the copy-on-write pixel store.
#include "engine/picture/dib.h"

#include "engine/picture/pixel_access.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace quellrun {

namespace {

[[noreturn]] void InvalidDIB() { throw EInvalidGraphic(std::string(SInvalidDIB)); }

[[noreturn]] void InvalidBitCount(int64_t bitCount) {
  throw EInvalidGraphicOperation(FormatMessage(SInvalidDIBBitCount, {std::to_string(bitCount)}));
}

[[noreturn]] void InvalidPixelFormat() {
  throw EInvalidGraphicOperation(std::string(SInvalidDIBPixelFormat));
}

[[noreturn]] void StoreTooLarge() {
  throw EOutOfResources(FormatMessage(SCannotMade, {"DIB"}));
}

bool ValidBitCount(int64_t bc) {
  return bc == 1 || bc == 4 || bc == 8 || bc == 16 || bc == 24 || bc == 32;
}

bool LayoutFits(int32_t bitCount, const TPixelLayout& layout) {
  if (bitCount == 16) return layout == Layout555 || layout == Layout565;
  return layout == Layout888;
}

// Stride and whole size of a store, checked: std::nullopt when it would not fit the limit.
std::optional<std::size_t> StoreBytes(int64_t bitCount, int64_t width, int64_t height) {
  const int64_t stride = ((bitCount * width + 31) / 32) * 4;  // width < 2^31, no overflow
  if (stride > std::numeric_limits<int32_t>::max()) return std::nullopt;
  if (height > 0 && static_cast<uint64_t>(stride) > MaxDIBStoreBytes / static_cast<uint64_t>(height))
    return std::nullopt;
  return static_cast<std::size_t>(stride * height);
}

// Number of consecutive 1 bits of a mask counted from its lowest set bit.
int32_t MaskBits(uint32_t mask) {
  if (mask == 0) return 0;
  return std::countr_one(mask >> std::countr_zero(mask));
}

int32_t MaskShift(uint32_t mask) { return mask == 0 ? 0 : std::countr_zero(mask); }

std::shared_ptr<TDIBSharedImage> EmptyStore() {
  static const std::shared_ptr<TDIBSharedImage> empty = std::make_shared<TDIBSharedImage>();
  return empty;
}

}  // namespace

int32_t TDIB::CalcRowStride(int32_t bitCount, int32_t width) {
  return static_cast<int32_t>(((int64_t{bitCount} * width + 31) / 32) * 4);
}

// ---------------------------------------------------------------------------------------
// TDIBSharedImage

void TDIBSharedImage::BuildHeader() {
  Header.clear();
  if (BitCount == 0) return;
  TByteWriter w(Header);
  uint32_t compression = 0;
  if (Compressed)
    compression = Compression;
  else if (BitCount == 16 || BitCount == 32)
    compression = 3;
  const uint32_t imageSize = Compressed ? static_cast<uint32_t>(CompressedData.size())
                                        : static_cast<uint32_t>(RowStride) * static_cast<uint32_t>(Height);
  w.WriteU32(40);
  w.WriteI32(Width);
  w.WriteI32(Height);
  w.WriteU16(1);
  w.WriteU16(static_cast<uint16_t>(BitCount));
  w.WriteU32(compression);
  w.WriteU32(imageSize);
  w.WriteI32(0);
  w.WriteI32(0);
  w.WriteU32(0);
  w.WriteU32(0);
  if (BitCount == 16 || BitCount == 32) {
    w.WriteU32(static_cast<uint32_t>(Layout.RedMask));
    w.WriteU32(static_cast<uint32_t>(Layout.GreenMask));
    w.WriteU32(static_cast<uint32_t>(Layout.BlueMask));
  }
  if (BitCount <= 8) {
    for (int i = 0; i < (1 << BitCount); ++i) {
      const TRGBQuad& q = Palette[static_cast<std::size_t>(i)];
      w.WriteU8(q.Blue);
      w.WriteU8(q.Green);
      w.WriteU8(q.Red);
      w.WriteU8(q.Reserved);
    }
  }
}

void TDIBSharedImage::Decompress() {
  if (!Compressed) return;
  std::vector<uint8_t> out(static_cast<std::size_t>(RowStride) * static_cast<std::size_t>(Height), 0);
  const bool four = Compression == 2;
  const std::vector<uint8_t>& in = CompressedData;
  std::size_t p = 0;
  int64_t x = 0;
  int64_t y = 0;  // row counted from the bottom, as stored
  // A run may spill into the row's padding (encoders of odd widths do this); those pixels
  // are dropped. Anything beyond the padding leaves the picture.
  const int64_t rowPixels = int64_t{RowStride} * 8 / BitCount;
  auto put = [&](uint8_t index) {
    // Callers have checked x < rowPixels and y < Height.
    if (x >= Width) {
      ++x;
      return;
    }
    uint8_t* row = out.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(RowStride);
    if (four) {
      uint8_t& b = row[x >> 1];
      if ((x & 1) == 0)
        b = static_cast<uint8_t>((b & 0x0F) | (index << 4));
      else
        b = static_cast<uint8_t>((b & 0xF0) | (index & 0x0F));
    } else {
      row[x] = index;
    }
    ++x;
  };
  auto room = [&](int64_t count) { return y < Height && x + count <= rowPixels; };

  while (p + 1 < in.size()) {
    const uint8_t count = in[p];
    const uint8_t value = in[p + 1];
    p += 2;
    if (count > 0) {  // encoded run
      if (!room(count)) InvalidDIB();
      for (int i = 0; i < count; ++i) {
        const uint8_t index = four ? static_cast<uint8_t>((i & 1) == 0 ? value >> 4 : value & 0x0F) : value;
        put(index);
      }
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++y;
      continue;
    }
    if (value == 1) break;  // end of picture
    if (value == 2) {       // delta
      if (p + 1 >= in.size()) break;
      const int64_t dx = in[p];
      const int64_t dy = in[p + 1];
      p += 2;
      if (x + dx > std::max<int64_t>(x, Width) || y + dy >= Height) InvalidDIB();
      x += dx;
      y += dy;
      continue;
    }
    // Absolute run of `value` pixels, padded to a 16-bit boundary.
    const std::size_t bytes = four ? (value + 1u) / 2u : value;
    if (p + bytes > in.size()) break;  // data cut short: keep what was expanded
    if (!room(value)) InvalidDIB();
    for (int i = 0; i < value; ++i) {
      const uint8_t b = in[p + (four ? static_cast<std::size_t>(i) / 2 : static_cast<std::size_t>(i))];
      put(four ? static_cast<uint8_t>((i & 1) == 0 ? b >> 4 : b & 0x0F) : b);
    }
    p += bytes + (bytes & 1u);
  }

  Pixels = std::move(out);
  CompressedData.clear();
  CompressedData.shrink_to_fit();
  Compressed = false;
  Compression = 0;
  BuildHeader();
}

// ---------------------------------------------------------------------------------------
// TDIB

TDIB::TDIB() : image_(EmptyStore()) {}

const TDIBSharedImage& TDIB::SharedImage() const { return *image_; }

void TDIB::Clear() { image_ = EmptyStore(); }

void TDIB::MakeUnique() {
  if (image_.use_count() == 1 && image_ != EmptyStore()) return;
  image_ = std::make_shared<TDIBSharedImage>(*image_);
}

void TDIB::ReadPicture(std::span<const uint8_t> payload) {
  TByteReader r(payload);
  ReadPicture(r);
}

void TDIB::ReadPicture(TByteReader& in, std::optional<std::size_t> pixelOffset) {
  const std::size_t start = in.Position();
  if (in.Remaining() == 0) {
    Clear();
    return;
  }
  if (in.Remaining() < 4) InvalidDIB();
  try {
    const uint32_t headerSize = in.ReadU32();
    int64_t width = 0;
    int64_t height = 0;
    int64_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t imageSize = 0;
    uint32_t colorsUsed = 0;
    bool os2 = false;
    std::optional<std::array<uint32_t, 3>> headerMasks;
    if (headerSize == 12) {
      os2 = true;
      width = in.ReadU16();
      height = in.ReadU16();
      in.ReadU16();  // planes
      bitCount = in.ReadU16();
    } else if (headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 108 ||
               headerSize == 124) {
      // The later Windows headers start with the same 40 bytes and carry the channel masks
      // inside themselves; the rest (colour space, alpha) is skipped.
      width = in.ReadI32();
      height = in.ReadI32();
      in.ReadU16();  // planes
      bitCount = in.ReadU16();
      compression = in.ReadU32();
      imageSize = in.ReadU32();
      in.ReadI32();
      in.ReadI32();
      colorsUsed = in.ReadU32();
      in.ReadU32();  // colours important
      if (headerSize > 40) {
        std::array<uint32_t, 3> m{in.ReadU32(), in.ReadU32(), in.ReadU32()};
        headerMasks = m;
        in.ReadSpan(headerSize - 52);
      }
    } else {
      InvalidDIB();
    }
    if (!ValidBitCount(bitCount)) InvalidBitCount(bitCount);
    if (compression > 3) InvalidDIB();
    if (width < 0 || height == std::numeric_limits<int32_t>::min()) InvalidDIB();

    // Channel layout.
    TPixelLayout layout = Layout888;
    std::array<uint32_t, 3> masks{};
    bool repack = false;
    if (compression == 3) {
      if (bitCount != 16 && bitCount != 32) InvalidPixelFormat();
      if (headerMasks)
        masks = *headerMasks;
      else
        masks = {in.ReadU32(), in.ReadU32(), in.ReadU32()};
      const int32_t r = MaskBits(masks[0]);
      const int32_t g = MaskBits(masks[1]);
      const int32_t b = MaskBits(masks[2]);
      if (r > 8 || g > 8 || b > 8) InvalidPixelFormat();
      layout = TPixelLayout::Make(r, g, b);
      if (!LayoutFits(static_cast<int32_t>(bitCount), layout)) InvalidPixelFormat();
      // Masks in other places than the packed red-highest ones: the pixels are repacked.
      repack = masks[0] != static_cast<uint32_t>(layout.RedMask) ||
               masks[1] != static_cast<uint32_t>(layout.GreenMask) ||
               masks[2] != static_cast<uint32_t>(layout.BlueMask);
    } else if (bitCount == 16) {
      layout = Layout555;
    }
    if ((compression == 1 && bitCount != 8) || (compression == 2 && bitCount != 4)) InvalidDIB();
    if ((compression == 1 || compression == 2) && height < 0) InvalidDIB();

    // Palette.
    uint32_t paletteSize = colorsUsed;
    if (paletteSize == 0 && bitCount <= 8) paletteSize = 1u << bitCount;
    paletteSize = std::min<uint32_t>(paletteSize, 256);
    // A file that says where its pixels start bounds the palette too (writers that store
    // fewer entries than the bit count allows).
    if (pixelOffset && *pixelOffset >= in.Position()) {
      const std::size_t room = (*pixelOffset - in.Position()) / (os2 ? 3 : 4);
      paletteSize = static_cast<uint32_t>(std::min<std::size_t>(paletteSize, room));
    }
    auto image = std::make_shared<TDIBSharedImage>();
    for (uint32_t i = 0; i < paletteSize; ++i) {
      TRGBQuad& q = image->Palette[i];
      q.Blue = in.ReadU8();
      q.Green = in.ReadU8();
      q.Red = in.ReadU8();
      q.Reserved = os2 ? 0 : in.ReadU8();
    }
    if (pixelOffset && *pixelOffset >= start + headerSize) in.Seek(*pixelOffset);

    const int64_t rows = height < 0 ? -height : height;
    if (width == 0 || rows == 0) {
      Clear();
      return;
    }
    const auto bytes = StoreBytes(bitCount, width, rows);
    image->Width = static_cast<int32_t>(width);
    image->Height = static_cast<int32_t>(rows);
    image->BitCount = static_cast<int32_t>(bitCount);
    image->RowStride = CalcRowStride(image->BitCount, image->Width);
    image->Layout = layout;

    if (compression == 0 || compression == 3) {
      const std::size_t stride = static_cast<std::size_t>(image->RowStride);
      // Checked against what is present before anything is allocated.
      if (stride * static_cast<std::size_t>(rows) > in.Remaining())
        throw EReadError(std::string(SStreamReadError));
      if (!bytes) StoreTooLarge();
      auto src = in.ReadSpan(*bytes);
      image->Pixels.assign(src.begin(), src.end());
      if (height < 0) {  // top row first: keep bottom row first
        for (int64_t a = 0, b = rows - 1; a < b; ++a, --b)
          std::swap_ranges(image->Pixels.begin() + a * stride, image->Pixels.begin() + (a + 1) * stride,
                           image->Pixels.begin() + b * stride);
      }
      if (repack) {
        const int32_t rs = MaskShift(masks[0]), gs = MaskShift(masks[1]), bs = MaskShift(masks[2]);
        const uint32_t rm = (1u << layout.RedBits) - 1u, gm = (1u << layout.GreenBits) - 1u,
                       bm = (1u << layout.BlueBits) - 1u;
        for (int64_t row = 0; row < rows; ++row) {
          uint8_t* line = image->Pixels.data() + row * stride;
          for (int32_t x = 0; x < image->Width; ++x) {
            const uint32_t v = GetRawPixel(line, x, image->BitCount);
            const uint32_t out = (((v >> rs) & rm) << (layout.GreenBits + layout.BlueBits)) |
                                 (((v >> gs) & gm) << layout.BlueBits) | ((v >> bs) & bm);
            SetRawPixel(line, x, image->BitCount, out);
          }
        }
      }
    } else {
      if (!bytes) StoreTooLarge();
      const std::size_t count = imageSize != 0 ? imageSize : in.Remaining();
      auto src = in.ReadSpan(count);
      image->CompressedData.assign(src.begin(), src.end());
      image->Compressed = true;
      image->Compression = compression;
    }
    image->BuildHeader();
    image_ = std::move(image);
  } catch (...) {
    in.Seek(start);
    throw;
  }
}

void TDIB::WritePicture(TByteWriter& out) const {
  const TDIBSharedImage& im = *image_;
  if (im.BitCount == 0) return;
  out.Write(im.Header.data(), im.Header.size());
  if (im.Compressed)
    out.Write(im.CompressedData.data(), im.CompressedData.size());
  else
    out.Write(im.Pixels.data(), im.Pixels.size());
}

std::vector<uint8_t> TDIB::WritePicture() const {
  std::vector<uint8_t> v;
  TByteWriter w(v);
  WritePicture(w);
  return v;
}

void TDIB::ReadPictureData(std::span<const uint8_t> data) {
  if (data.empty()) {
    Clear();
    return;
  }
  const std::size_t n = data[0];
  if (data.size() < 1 + n) throw EReadError(std::string(SStreamReadError));
  std::string name(reinterpret_cast<const char*>(data.data() + 1), n);
  if (n == 0) {
    Clear();
    return;
  }
  std::string lower = name;
  for (char& c : lower) c = static_cast<char>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
  if (lower != "tdib") throw EInvalidGraphic(FormatMessage(SUnknownPictureFormat, {name}));
  ReadPicture(data.subspan(1 + n));
}

std::vector<uint8_t> TDIB::WritePictureData() const {
  std::vector<uint8_t> v;
  TByteWriter w(v);
  w.WriteU8(static_cast<uint8_t>(ClassName.size()));
  for (char c : ClassName) w.WriteU8(static_cast<uint8_t>(c));
  WritePicture(w);
  return v;
}

void TDIB::SetPalette(const TPalette& palette) {
  if (image_->Palette == palette) return;
  MakeUnique();
  image_->Palette = palette;
  image_->BuildHeader();
}

void TDIB::SetPaletteEntry(int index, TRGBQuad entry) {
  if (index < 0 || index > 255) return;
  if (image_->Palette[static_cast<std::size_t>(index)] == entry) return;
  MakeUnique();
  image_->Palette[static_cast<std::size_t>(index)] = entry;
  image_->BuildHeader();
}

void TDIB::SetSize(int32_t width, int32_t height, int32_t bitCount) {
  TPixelLayout layout = image_->Layout;
  if (!LayoutFits(bitCount, layout)) layout = bitCount == 16 ? Layout555 : Layout888;
  SetSize(width, height, bitCount, layout);
}

void TDIB::SetSize(int32_t width, int32_t height, int32_t bitCount, const TPixelLayout& layout) {
  if (width <= 0 || height <= 0) {
    Clear();
    return;
  }
  if (!ValidBitCount(bitCount)) InvalidBitCount(bitCount);
  if (!LayoutFits(bitCount, layout)) InvalidPixelFormat();
  if (width == image_->Width && height == image_->Height && bitCount == image_->BitCount &&
      layout == image_->Layout)
    return;
  const auto bytes = StoreBytes(bitCount, width, height);
  if (!bytes) StoreTooLarge();
  auto image = std::make_shared<TDIBSharedImage>();
  image->Palette = image_->Palette;
  image->Width = width;
  image->Height = height;
  image->BitCount = bitCount;
  image->RowStride = CalcRowStride(bitCount, width);
  image->Layout = layout;
  image->Pixels.assign(*bytes, 0);
  image->BuildHeader();
  image_ = std::move(image);
}

std::span<const uint8_t> TDIB::PixelBytes() const {
  image_->Decompress();
  return image_->Pixels;
}

const uint8_t* TDIB::ScanLine(int32_t y) const {
  if (y < 0 || y >= image_->Height) return nullptr;
  image_->Decompress();
  return image_->Pixels.data() +
         static_cast<std::size_t>(image_->Height - 1 - y) * static_cast<std::size_t>(image_->RowStride);
}

uint8_t* TDIB::ScanLineForWrite(int32_t y) {
  if (y < 0 || y >= image_->Height) return nullptr;
  image_->Decompress();
  MakeUnique();
  return image_->Pixels.data() +
         static_cast<std::size_t>(image_->Height - 1 - y) * static_cast<std::size_t>(image_->RowStride);
}

uint32_t TDIB::Pixel(int32_t x, int32_t y) const {
  if (x < 0 || x >= image_->Width || y < 0 || y >= image_->Height) return 0;
  return GetRawPixel(ScanLine(y), x, image_->BitCount);
}

void TDIB::SetPixel(int32_t x, int32_t y, uint32_t value) {
  if (x < 0 || x >= image_->Width || y < 0 || y >= image_->Height) return;
  SetRawPixel(ScanLineForWrite(y), x, image_->BitCount, value);
}

TColor TDIB::PixelColor(int32_t x, int32_t y) const {
  if (x < 0 || x >= image_->Width || y < 0 || y >= image_->Height) return 0;
  const uint32_t v = Pixel(x, y);
  if (image_->BitCount <= 8) {
    const TRGBQuad& q = image_->Palette[v & 0xFF];
    return MakeColor(q.Red, q.Green, q.Blue);
  }
  const TPixelLayout& l = image_->Layout;
  return PackedToColor(v, l.RedBits, l.GreenBits, l.BlueBits);
}

TColorTable ReadColorTable(std::span<const uint8_t> data) {
  if (data.size() != 1024) InvalidDIB();
  TColorTable t{};
  for (std::size_t i = 0; i < 256; ++i)
    t[i] = TRGBQuad{data[4 * i], data[4 * i + 1], data[4 * i + 2], data[4 * i + 3]};
  return t;
}

std::vector<uint8_t> WriteColorTable(const TColorTable& table) {
  std::vector<uint8_t> v;
  v.reserve(1024);
  for (const TRGBQuad& q : table) {
    v.push_back(q.Blue);
    v.push_back(q.Green);
    v.push_back(q.Red);
    v.push_back(q.Reserved);
  }
  return v;
}

}  // namespace quellrun
