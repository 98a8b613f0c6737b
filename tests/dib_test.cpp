// SPDX-License-Identifier: GPL-3.0-or-later
// dib_test.cpp -- the stored picture format: headers, layouts, palettes, row order, run-length
// data, copy-on-write sharing, the Picture.Data prefix and hostile input.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/picture/dib.h"

using namespace quellrun;

namespace {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A 40-byte header.
Bytes Header40(int32_t w, int32_t h, uint16_t bitCount, uint32_t compression = 0, uint32_t imageSize = 0,
               uint32_t colorsUsed = 0) {
  Bytes b;
  Put32(b, 40);
  Put32(b, static_cast<uint32_t>(w));
  Put32(b, static_cast<uint32_t>(h));
  Put16(b, 1);
  Put16(b, bitCount);
  Put32(b, compression);
  Put32(b, imageSize);
  Put32(b, 0);
  Put32(b, 0);
  Put32(b, colorsUsed);
  Put32(b, 0);
  return b;
}

void Append(Bytes& a, const Bytes& b) { a.insert(a.end(), b.begin(), b.end()); }

template <typename E>
std::string ErrorOf(const Bytes& payload) {
  TDIB d;
  try {
    d.ReadPicture(payload);
  } catch (const E& e) {
    return e.what();
  } catch (const std::exception& e) {
    return std::string("wrong class: ") + e.what();
  }
  return "no error";
}

// A 24-bit picture whose pixel (x, y) has the colour (x, y, x + y).
Bytes Rgb24(int32_t w, int32_t h) {
  const int32_t stride = TDIB::CalcRowStride(24, w);
  Bytes b = Header40(w, h, 24, 0, static_cast<uint32_t>(stride * h));
  for (int32_t row = h - 1; row >= 0; --row) {  // bottom row first
    Bytes line(static_cast<std::size_t>(stride), 0);
    for (int32_t x = 0; x < w; ++x) {
      line[static_cast<std::size_t>(3 * x)] = static_cast<uint8_t>(x + row);  // blue
      line[static_cast<std::size_t>(3 * x + 1)] = static_cast<uint8_t>(row);  // green
      line[static_cast<std::size_t>(3 * x + 2)] = static_cast<uint8_t>(x);    // red
    }
    Append(b, line);
  }
  return b;
}

// Every raw pixel of a picture, top row first.
using Grid = std::vector<std::vector<uint32_t>>;
Grid Pixels(const TDIB& d) {
  Grid g(static_cast<std::size_t>(d.Height()));
  for (int32_t y = 0; y < d.Height(); ++y)
    for (int32_t x = 0; x < d.Width(); ++x) g[static_cast<std::size_t>(y)].push_back(d.Pixel(x, y));
  return g;
}

}  // namespace

TEST(DIB, EmptyAndShortPayloads) {
  TDIB d;
  d.ReadPicture(Bytes{});
  EXPECT_TRUE(d.Empty());
  EXPECT_EQ(d.BitCount(), 0);
  EXPECT_TRUE(d.WritePicture().empty());
  EXPECT_EQ(ErrorOf<EInvalidGraphic>(Bytes{40, 0, 0}), "DIB is invalid");
  Bytes odd;
  Put32(odd, 64);
  EXPECT_EQ(ErrorOf<EInvalidGraphic>(odd), "DIB is invalid");
  Bytes jpeg = Header40(1, 1, 24, 4);
  EXPECT_EQ(ErrorOf<EInvalidGraphic>(jpeg), "DIB is invalid");
}

TEST(DIB, EmptyPicturesShareOneStore) {
  TDIB a, b;
  EXPECT_TRUE(a.SharesStoreWith(b));
  a.SetSize(2, 2, 24);
  a.Clear();
  EXPECT_TRUE(a.SharesStoreWith(b));
}

TEST(DIB, BitCountTable) {
  for (uint16_t bc : {0, 2, 3, 5, 7, 15, 48}) {
    Bytes p = Header40(1, 1, bc);
    p.resize(p.size() + 64, 0);
    EXPECT_EQ(ErrorOf<EInvalidGraphicOperation>(p), "Bitcount in invalid (" + std::to_string(bc) + ")") << bc;
  }
}

TEST(DIB, StrideAndSize) {
  struct Case {
    int32_t w, h;
    uint16_t bc;
    int32_t stride;
  } cases[] = {{16, 8, 24, 48}, {40, 38, 24, 120}, {1, 1, 1, 4}, {33, 1, 1, 8}, {3, 2, 4, 4}, {3, 1, 16, 8}};
  for (const Case& c : cases) {
    Bytes p = Header40(c.w, c.h, c.bc);
    if (c.bc <= 8) p.resize(p.size() + (std::size_t{4} << c.bc), 0);
    if (c.bc == 16) {
      p = Header40(c.w, c.h, 16);
    }
    p.resize(p.size() + static_cast<std::size_t>(c.stride * c.h), 0x11);
    TDIB d;
    d.ReadPicture(p);
    EXPECT_EQ(d.RowStride(), c.stride);
    EXPECT_EQ(d.PixelBytes().size(), static_cast<std::size_t>(c.stride * c.h));
  }
}

TEST(DIB, TopDownRowsAreStoredBottomUp) {
  Bytes p = Header40(1, -2, 24);
  Append(p, {0xA1, 0xA2, 0xA3, 0});  // row A, read first: the top row
  Append(p, {0xB1, 0xB2, 0xB3, 0});  // row B
  TDIB d;
  d.ReadPicture(p);
  EXPECT_EQ(d.Height(), 2);
  EXPECT_EQ(d.Pixel(0, 0), 0xA3A2A1u);
  EXPECT_EQ(d.Pixel(0, 1), 0xB3B2B1u);
  Bytes out = d.WritePicture();
  ASSERT_EQ(out.size(), 40u + 8u);
  EXPECT_EQ(out[8], 2);  // height positive
  EXPECT_EQ(out[40], 0xB1);  // B stored first
  EXPECT_EQ(out[44], 0xA1);
}

TEST(DIB, LayoutsFromCompressionAndMasks) {
  auto with = [](uint16_t bc, uint32_t comp, std::vector<uint32_t> masks) {
    Bytes p = Header40(1, 1, bc, comp);
    for (uint32_t m : masks) Put32(p, m);
    p.resize(p.size() + 4, 0);
    return p;
  };
  TDIB d;
  d.ReadPicture(with(16, 0, {}));
  EXPECT_EQ(d.PixelLayout(), Layout555);
  d.ReadPicture(with(16, 3, {0xF800, 0x7E0, 0x1F}));
  EXPECT_EQ(d.PixelLayout(), Layout565);
  EXPECT_EQ(d.PixelLayout().RedShift, 8);
  EXPECT_EQ(d.PixelLayout().GreenShift, 3);
  EXPECT_EQ(d.PixelLayout().BlueShift, 3);
  EXPECT_EQ(d.PixelLayout().GreenFill, 2);
  EXPECT_EQ(ErrorOf<EInvalidGraphicOperation>(with(16, 3, {0xFF0000, 0xFF00, 0xFF})), "PixelFormat in invalid");
  d.ReadPicture(with(32, 3, {0xFF0000, 0xFF00, 0xFF}));
  EXPECT_EQ(d.PixelLayout(), Layout888);
  // Channel masks only at 16 and 32 bits per pixel.
  EXPECT_EQ(ErrorOf<EInvalidGraphicOperation>(with(24, 3, {0xFF0000, 0xFF00, 0xFF})), "PixelFormat in invalid");
  EXPECT_EQ(ErrorOf<EInvalidGraphicOperation>(with(8, 3, {0xE0, 0x1C, 0x3})), "PixelFormat in invalid");
  EXPECT_EQ(ErrorOf<EInvalidGraphicOperation>(with(32, 3, {0x3FF00000, 0xFFC00, 0x3FF})), "PixelFormat in invalid");
}

TEST(DIB, MasksInOtherPlacesAreRepacked) {
  // 5-6-5 with blue highest: one pixel of pure red (red in the low 5 bits).
  Bytes p = Header40(1, 1, 16, 3);
  Put32(p, 0x001F);
  Put32(p, 0x07E0);
  Put32(p, 0xF800);
  Append(p, {0x1F, 0x00, 0, 0});
  TDIB d;
  d.ReadPicture(p);
  EXPECT_EQ(d.PixelLayout(), Layout565);
  EXPECT_EQ(d.Pixel(0, 0), 0xF800u);
  EXPECT_EQ(d.PixelColor(0, 0), MakeColor(255, 0, 0));
}

TEST(DIB, PaletteSizes) {
  // 8 bits, colours used 0: 256 entries are read; the pixel byte follows them.
  Bytes p = Header40(1, 1, 8);
  for (int i = 0; i < 256; ++i) Append(p, {static_cast<uint8_t>(i), 0, 0, 0});
  Append(p, {200, 0, 0, 0});
  TDIB d;
  d.ReadPicture(p);
  EXPECT_EQ(d.Pixel(0, 0), 200u);
  EXPECT_EQ(d.Palette()[200].Blue, 200);
  // Colours used 300: 256 read.
  Bytes q = Header40(1, 1, 8, 0, 0, 300);
  for (int i = 0; i < 256; ++i) Append(q, {static_cast<uint8_t>(255 - i), 0, 0, 0});
  Append(q, {7, 0, 0, 0});
  d.ReadPicture(q);
  EXPECT_EQ(d.Pixel(0, 0), 7u);
  EXPECT_EQ(d.Palette()[7].Blue, 248);
  // Colours used 2 at 8 bits: 2 entries, the rest zero.
  Bytes r = Header40(1, 1, 8, 0, 0, 2);
  Append(r, {1, 2, 3, 0, 4, 5, 6, 0});
  Append(r, {1, 0, 0, 0});
  d.ReadPicture(r);
  EXPECT_EQ(d.PixelColor(0, 0), MakeColor(6, 5, 4));
  EXPECT_EQ(d.Palette()[2], TRGBQuad{});
  // Writing back: 2^8 entries follow the header.
  EXPECT_EQ(d.WritePicture().size(), 40u + 1024u + 4u);
}

TEST(DIB, TwelveByteHeaderComesBackAsForty) {
  Bytes p;
  Put32(p, 12);
  Put16(p, 2);
  Put16(p, 1);
  Put16(p, 1);
  Put16(p, 1);
  Append(p, {0, 0, 0, 255, 255, 255});  // 3-byte entries: black, white
  Append(p, {0x40, 0, 0, 0});           // pixels 0, 1
  TDIB d;
  d.ReadPicture(p);
  EXPECT_EQ(d.PixelColor(0, 0), MakeColor(0, 0, 0));
  EXPECT_EQ(d.PixelColor(1, 0), MakeColor(255, 255, 255));
  Bytes out = d.WritePicture();
  ASSERT_EQ(out.size(), 40u + 8u + 4u);
  EXPECT_EQ(out[0], 40);
  EXPECT_EQ(Bytes(out.begin() + 40, out.begin() + 48), (Bytes{0, 0, 0, 0, 255, 255, 255, 0}));
}

TEST(DIB, StoredPicturesRoundTripByteForByte) {
  Bytes rgb = Rgb24(40, 38);
  TDIB d;
  d.ReadPicture(rgb);
  EXPECT_EQ(d.WritePicture(), rgb);
  EXPECT_EQ(d.PixelColor(3, 5), MakeColor(3, 5, 8));

  Bytes boom = Header40(3, 2, 32, 3, 24);
  Put32(boom, 0xFF0000);
  Put32(boom, 0xFF00);
  Put32(boom, 0xFF);
  for (int i = 0; i < 24; ++i) boom.push_back(static_cast<uint8_t>((i % 4) == 3 ? 0 : i * 7));
  d.ReadPicture(boom);
  EXPECT_EQ(d.WritePicture(), boom);

  // Picture.Data: the class-name prefix.
  Bytes data = d.WritePictureData();
  EXPECT_EQ(Bytes(data.begin(), data.begin() + 5), (Bytes{4, 'T', 'D', 'I', 'B'}));
  TDIB e;
  e.ReadPictureData(data);
  EXPECT_EQ(e.WritePicture(), boom);
  Bytes other = {7, 'T', 'B', 'i', 't', 'm', 'a', 'p'};
  Append(other, boom);
  EXPECT_THROW(e.ReadPictureData(other), EInvalidGraphic);
}

// 5- and 6-bit channels widen to the nearest 8-bit value: 16 of 31 is 131.6 and reads 132,
// 32 of 63 is 129.5 and reads 130 (cutting off would give 131 and 129).
TEST(DIB, SixteenBitWidening) {
  Bytes p = Header40(3, 1, 16, 3);
  Put32(p, 0xF800);
  Put32(p, 0x07E0);
  Put32(p, 0x001F);
  Append(p, {0xFF, 0xFF, 0x41, 0x08, 0x10, 0x84, 0, 0});  // white, (1, 2, 1), (16, 32, 16); padding
  TDIB d;
  d.ReadPicture(p);
  EXPECT_EQ(d.PixelColor(0, 0), MakeColor(255, 255, 255));
  EXPECT_EQ(d.PixelColor(1, 0), MakeColor(8, 8, 8));
  EXPECT_EQ(d.PixelColor(2, 0), MakeColor(132, 130, 132));
  // 5-5-5 (no masks): 16 of 31 in every channel.
  Bytes q = Header40(1, 1, 16, 0);
  Append(q, {0x10, 0x42, 0, 0});
  d.ReadPicture(q);
  EXPECT_EQ(d.PixelColor(0, 0), MakeColor(132, 132, 132));
}

TEST(DIB, RunLengthDataStaysCompressedUntilUsed) {
  // RLE8, 4 x 3: row 0 (bottom) run of 4 x 5; row 1 absolute 1 2 3 then EOL; delta to row 2 x 2; run 2 x 9; EOB.
  const Bytes rle = {4, 5, 0, 0, 0, 3, 1, 2, 3, 0, 0, 0, 0, 2, 2, 0, 2, 9, 0, 1};
  Bytes p = Header40(4, 3, 8, 1, static_cast<uint32_t>(rle.size()));
  for (int i = 0; i < 256; ++i) Append(p, {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i), 0});
  Append(p, rle);
  TDIB d;
  d.ReadPicture(p);
  EXPECT_TRUE(d.IsCompressed());
  EXPECT_EQ(d.WritePicture(), p);  // still compressed: written as read
  TDIB copy = d;
  // Top row first: the delta skipped (0, 0) and (1, 0); the absolute run ended early.
  EXPECT_EQ(Pixels(d), (Grid{{0, 0, 9, 9}, {1, 2, 3, 0}, {5, 5, 5, 5}}));
  EXPECT_FALSE(d.IsCompressed());
  EXPECT_FALSE(copy.IsCompressed());  // the shared store was expanded once
  Bytes out = d.WritePicture();
  EXPECT_EQ(out[16], 0);  // compression 0 once expanded
  EXPECT_EQ(out.size(), 40u + 1024u + 12u);

  // RLE4, 6 x 1: run of 3 alternating 1,2; absolute 3 pixels 7,8,9.
  const Bytes rle4 = {3, 0x12, 0, 3, 0x78, 0x90, 0, 1};
  Bytes q = Header40(6, 1, 4, 2, static_cast<uint32_t>(rle4.size()));
  q.resize(q.size() + 64, 0);
  Append(q, rle4);
  d.ReadPicture(q);
  EXPECT_EQ(Pixels(d), (Grid{{1, 2, 1, 7, 8, 9}}));

  // RLE4 of an odd width: a run reaching into the row's padding is cut at the edge.
  const Bytes odd = {8, 0x34, 0, 1};
  Bytes r = Header40(7, 1, 4, 2, static_cast<uint32_t>(odd.size()));
  r.resize(r.size() + 64, 0);
  Append(r, odd);
  d.ReadPicture(r);
  EXPECT_EQ(Pixels(d), (Grid{{3, 4, 3, 4, 3, 4, 3}}));
  EXPECT_EQ(d.PixelBytes()[3], 0x30);  // the padding pixel stays empty
}

TEST(DIB, HostileRunLengthDataEndsWithInvalid) {
  const std::vector<Bytes> bad = {
      {5, 1, 0, 1},                 // run longer than the row (and its padding)
      {0, 2, 5, 0, 1, 1, 0, 1},     // delta right beyond the row, then a pixel
      {0, 2, 0, 9, 0, 1},           // delta below the picture
      {0, 0, 0, 0, 0, 0, 1, 1},     // rows past the top, then a pixel
      {0, 5, 1, 2, 3, 4, 5, 0},     // absolute run longer than the row
  };
  for (const Bytes& rle : bad) {
    Bytes p = Header40(4, 2, 8, 1, static_cast<uint32_t>(rle.size()));
    p.resize(p.size() + 1024, 0);
    Append(p, rle);
    TDIB d;
    d.ReadPicture(p);  // kept compressed: the fault shows on expansion
    try {
      (void)d.PixelBytes();
      ADD_FAILURE() << "no error";
    } catch (const EInvalidGraphic& e) {
      EXPECT_STREQ(e.what(), "DIB is invalid");
    }
  }
  // Run-length data of the wrong bit count, or top-down, is refused when read.
  Bytes p = Header40(4, 2, 24, 1, 2);
  Append(p, {0, 1});
  EXPECT_EQ(ErrorOf<EInvalidGraphic>(p), "DIB is invalid");
  Bytes q = Header40(4, -2, 8, 1, 2);
  q.resize(q.size() + 1024, 0);
  Append(q, {0, 1});
  EXPECT_EQ(ErrorOf<EInvalidGraphic>(q), "DIB is invalid");
}

TEST(DIB, SizesAreCheckedBeforeAllocating) {
  // Huge sizes with a few bytes: the stream's read error, nothing allocated.
  for (auto [w, h] : {std::pair{0x7FFFFFFF, 0x7FFFFFFF}, {0x7FFFFFFF, -0x7FFFFFFF}, {65536, 65536}}) {
    Bytes p = Header40(w, h, 32);
    p.resize(p.size() + 64, 0);
    EXPECT_EQ(ErrorOf<EReadError>(p), "Stream read error");
  }
  // Run-length data can claim any size with few bytes: refused as too large.
  Bytes r = Header40(0x7FFFFFFF, 0x7FFFFFFF, 8, 1, 2);
  r.resize(r.size() + 1024, 0);
  Append(r, {0, 1});
  EXPECT_EQ(ErrorOf<EOutOfResources>(r), "DIB cannot be made");
  // Truncated pixels, palette and masks.
  Bytes t = Rgb24(4, 4);
  t.pop_back();
  EXPECT_EQ(ErrorOf<EReadError>(t), "Stream read error");
  EXPECT_EQ(ErrorOf<EReadError>(Header40(1, 1, 8)), "Stream read error");
  Bytes m = Header40(1, 1, 16, 3);
  Put32(m, 0xF800);
  EXPECT_EQ(ErrorOf<EReadError>(m), "Stream read error");
  // Negative width and the most negative height.
  Bytes nw = Header40(-1, 1, 24);
  EXPECT_EQ(ErrorOf<EInvalidGraphic>(nw), "DIB is invalid");
  Bytes nh = Header40(1, INT32_MIN, 24);
  EXPECT_EQ(ErrorOf<EInvalidGraphic>(nh), "DIB is invalid");
}

TEST(DIB, FailedReadLeavesThePictureIntact) {
  TDIB d;
  const Bytes good = Rgb24(3, 3);
  d.ReadPicture(good);
  Bytes bad = Rgb24(3, 3);
  bad.erase(bad.end() - 5, bad.end());
  EXPECT_THROW(d.ReadPicture(bad), EReadError);
  EXPECT_EQ(d.WritePicture(), good);
}

TEST(DIB, CopiesShareUntilChanged) {
  TDIB a;
  a.ReadPicture(Rgb24(4, 4));
  TDIB b = a;
  EXPECT_TRUE(a.SharesStoreWith(b));
  b.SetPixel(1, 1, 0x123456);
  EXPECT_FALSE(a.SharesStoreWith(b));
  EXPECT_EQ(b.Pixel(1, 1), 0x123456u);
  EXPECT_EQ(a.PixelColor(1, 1), MakeColor(1, 1, 2));
  TDIB c = a;
  c.SetPaletteEntry(0, TRGBQuad{1, 2, 3, 0});
  EXPECT_FALSE(a.SharesStoreWith(c));
}

TEST(DIB, SetSizeAndSetPixel) {
  TDIB d;
  d.SetSize(1, 1, 8);
  d.SetPaletteEntry(0, TRGBQuad{30, 20, 10, 0});
  d.SetPixel(0, 0, 0);
  EXPECT_EQ(d.PixelColor(0, 0), MakeColor(10, 20, 30));
  d.SetSize(3, 3, 16);
  EXPECT_EQ(d.PixelLayout(), Layout555);
  EXPECT_EQ(d.Palette()[0].Blue, 30);  // palette kept
  d.SetSize(3, 3, 16, Layout565);
  d.SetPixel(2, 2, 0xF800);
  d.SetPixel(3, 3, 0xFFFF);  // outside: nothing
  EXPECT_EQ(d.PixelColor(2, 2), MakeColor(255, 0, 0));
  d.SetSize(0, 5, 24);
  EXPECT_TRUE(d.Empty());
  EXPECT_THROW(d.SetSize(2, 2, 2), EInvalidGraphicOperation);
  for (int bc : {1, 4}) {
    d.SetSize(9, 2, bc);
    d.SetPixel(8, 1, 1);
    EXPECT_EQ(d.Pixel(8, 1), 1u);
    EXPECT_EQ(d.Pixel(7, 1), 0u);
  }
}

TEST(DIB, LaterWindowsHeadersAreReadWithTheirMasks) {
  // A 108-byte header: 40 bytes, masks inside, colour space skipped.
  Bytes p;
  Put32(p, 108);
  Put32(p, 1);
  Put32(p, 1);
  Put16(p, 1);
  Put16(p, 32);
  Put32(p, 3);
  for (int i = 0; i < 5; ++i) Put32(p, 0);
  Put32(p, 0xFF0000);
  Put32(p, 0xFF00);
  Put32(p, 0xFF);
  Put32(p, 0xFF000000);
  p.resize(108, 0);
  Append(p, {1, 2, 3, 0xFF});
  TDIB d;
  d.ReadPicture(p);
  EXPECT_EQ(d.PixelColor(0, 0), MakeColor(3, 2, 1));
  EXPECT_EQ(d.WritePicture()[0], 40);
}

TEST(DIB, ColorTable) {
  Bytes raw(1024);
  for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<uint8_t>(i * 13);
  TColorTable t = ReadColorTable(raw);
  EXPECT_EQ(t[1].Blue, raw[4]);
  EXPECT_EQ(WriteColorTable(t), raw);
  EXPECT_THROW(ReadColorTable(Bytes(1023)), EInvalidGraphic);
}

TEST(DIB, PixelOffsetSkipsGapsAndBoundsThePalette) {
  // 8 bits, colours used 0, but only 2 entries stored before the pixels (at offset 48).
  Bytes p = Header40(1, 1, 8);
  Append(p, {10, 20, 30, 0, 40, 50, 60, 0});
  Append(p, {1, 0, 0, 0});
  TDIB d;
  TByteReader r(p);
  d.ReadPicture(r, 48);
  EXPECT_EQ(d.PixelColor(0, 0), MakeColor(60, 50, 40));
  // A gap between the palette and the pixels is skipped.
  Bytes q = Header40(1, 1, 24);
  Append(q, {0xEE, 0xEE, 1, 2, 3, 0});
  TByteReader r2(q);
  d.ReadPicture(r2, 42);
  EXPECT_EQ(d.PixelColor(0, 0), MakeColor(3, 2, 1));
}
