// SPDX-License-Identifier: GPL-3.0-or-later
// artwork_test.cpp -- the built-in pictures, key assignments, display settings and colour icons
// as the program embeds them.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "assets/embedded_assets.h"
#include "engine/picture/dib.h"
#include "engine/picture/draw_surface.h"
#include "engine/display/dx_draw.h"
#include "engine/picture/image_list.h"
#include "game/layout/game_form_layout.h"
#include "platform/null/null_presenter.h"

namespace quellrun {
namespace {

// The returned reader copies a named file out of the embedded assets. It reports false when the
// name finds no data, so the parser can treat the file as missing.
TLayoutFileReader EmbeddedFiles() {
  return [](const std::string& name, std::vector<std::uint8_t>& bytes) {
    const auto data = assets::Find(name);
    if (data.empty()) return false;
    bytes.assign(data.begin(), data.end());
    return true;
  };
}

TLayoutObject BuiltInLayout() {
  // The check does not stop the test: an empty text still goes to the parser, and later
  // expectations fail on the result.
  const auto text = assets::Find(GameFormLayoutFile);
  EXPECT_FALSE(text.empty()) << "no built-in layout";
  return ParseLayout(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), EmbeddedFiles());
}

// The game window's picture side: a running 1280 x 1024 x 16 display with the built-in
// image lists bound to it, so every item is built.
struct TBuiltInLists : ::testing::Test {
  // Members are built in declaration order. The form and the presenter therefore exist before the
  // display and the lists that take their addresses.
  TFormComponent form{1};
  TTestDXDrawPresenter presenter;
  TDXDraw display{&form, &presenter};
  TDXImageList main{&form};
  TDXImageList wall{&form};

  // The presenter offers only the 1280 x 1024 x 16 mode. The layout then fills the display
  // settings and both lists, and the display is sized and started. If it fails to start, the
  // assertion ends the test before any surface is made.
  void SetUp() override {
    presenter.Modes = {{1280, 1024, 16}};
    LoadBuiltInGameFormLayout(assets::Find, {&display, nullptr, &main, &wall});
    display.SetBounds({0, 0, 1280, 1024});
    display.StartDisplay();
    ASSERT_TRUE(display.Initialized());
  }

  TPictureCollectionItem& Item(const TDXImageList& list, const std::string& name) {
    // FindByName throws EPictureCollectionError for an unknown name.
    return list.Items().FindByName(name);
  }

  // A black 16-bit surface with one pattern of the item drawn on it, keyed.
  std::unique_ptr<TDirectDrawSurface> DrawnOnBlack(TPictureCollectionItem& item, int pattern) {
    // The surface is the size of one pattern and is filled with 0. After drawing, any pixel still
    // 0 was either keyed out or drawn black.
    auto dest = std::make_unique<TDirectDrawSurface>(display.DDraw());
    dest->CreateSized(item.EffectiveWidth(), item.EffectiveHeight());
    dest->FillSolid(0);
    item.DrawPattern(*dest, {0, 0, item.EffectiveWidth(), item.EffectiveHeight()}, pattern);
    return dest;
  }
};

struct TCatalogueRow {
  const char* name;
  int width, height, bits, patternWidth, patternHeight;
  bool transparent;
  int r, g, b;
  // The expected size of the bytes WritePictureData produces for the item.
  std::size_t dataBytes;
};

TEST_F(TBuiltInLists, HoldExactlyTheCatalogue) {
  std::vector<TCatalogueRow> mainRows = {
      {"Gero1", 40, 38, 24, 40, 38, true, 0, 0, 0, 4605},
      {"Line0", 16, 8, 24, 8, 8, true, 0, 0, 0, 429},
      {"Line1", 16, 8, 24, 8, 8, true, 0, 84, 8, 429},
      {"Line2", 16, 8, 24, 8, 8, true, 6, 24, 110, 429},
      {"Line3", 16, 8, 24, 8, 8, true, 57, 0, 84, 429},
      {"Line4", 16, 8, 24, 8, 8, true, 30, 30, 30, 429},
      {"Line5", 16, 8, 24, 8, 8, true, 86, 34, 0, 429},
      {"Line6", 16, 8, 24, 8, 8, true, 165, 138, 0, 429},
      {"Line7", 16, 8, 24, 8, 8, true, 127, 0, 110, 429},
      {"Boom", 2084, 104, 32, 111, 104, true, 0, 0, 0, 867001},
  };
  std::vector<TCatalogueRow> wallRows = {{"Floor", 32, 32, 24, 0, 0, false, 209, 179, 151, 3117}};
  for (int n = 1; n <= 32; ++n) {
    // Static storage for the names keeps the c_str pointers stored in the rows valid after each
    // iteration ends.
    static std::vector<std::string> names(33);
    names[static_cast<std::size_t>(n)] = std::to_string(n);
    // Tile 7 has pattern size 0; every other wall tile is a single 32 by 32 pattern.
    const int pattern = n == 7 ? 0 : 32;
    wallRows.push_back({names[static_cast<std::size_t>(n)].c_str(), 32, 32, 24, pattern, pattern, true, 255, 0, 255, 3117});
  }
  const std::pair<const TDXImageList*, const std::vector<TCatalogueRow>*> lists[] = {{&main, &mainRows},
                                                                                     {&wall, &wallRows}};
  for (const auto& [list, rows] : lists) {
    // The count must match exactly, so a list with an extra or a missing item fails before its
    // items are compared.
    ASSERT_EQ(list->Items().Count(), static_cast<int32_t>(rows->size()));
    for (const TColorTable::value_type& entry : list->Items().ColorTable) EXPECT_EQ(entry, TRGBQuad{});
    for (std::size_t i = 0; i < rows->size(); ++i) {
      const TCatalogueRow& row = (*rows)[i];
      const TPictureCollectionItem& item = list->Items().Items(static_cast<int32_t>(i));
      SCOPED_TRACE(row.name);
      EXPECT_EQ(item.Name(), row.name);
      EXPECT_EQ(item.Picture().Width(), row.width);
      EXPECT_EQ(item.Picture().Height(), row.height);
      EXPECT_EQ(item.Picture().BitCount(), row.bits);
      EXPECT_EQ(item.PatternWidth, row.patternWidth);
      EXPECT_EQ(item.PatternHeight, row.patternHeight);
      EXPECT_EQ(item.SkipWidth, 0);
      EXPECT_EQ(item.SkipHeight, 0);
      EXPECT_FALSE(item.SystemMemory);
      EXPECT_EQ(item.Transparent, row.transparent);
      EXPECT_EQ(item.TransparentColor(), MakeColor(static_cast<uint8_t>(row.r), static_cast<uint8_t>(row.g),
                                                   static_cast<uint8_t>(row.b)));
      const std::vector<uint8_t> data = item.Picture().WritePictureData();
      EXPECT_EQ(data.size(), row.dataBytes);
      ASSERT_GE(data.size(), 5u);
      // Written picture data opens with a length byte of 4 followed by the four-character class
      // name.
      EXPECT_EQ(std::string(data.begin(), data.begin() + 5), std::string("\x04TDIB"));
    }
  }
}

TEST_F(TBuiltInLists, ExplosionIsStoredWithChannelMasksAndAZeroFourthByte) {
  const TPictureCollectionItem& boom = Item(main, "Boom");
  EXPECT_EQ(boom.Picture().PixelLayout(), Layout888);
  const std::vector<uint8_t> data = boom.Picture().WritePictureData();
  // Reads a little-endian 32-bit value at a byte offset in the written data.
  auto u32 = [&](std::size_t at) {
    return uint32_t{data[at]} | uint32_t{data[at + 1]} << 8 | uint32_t{data[at + 2]} << 16 | uint32_t{data[at + 3]} << 24;
  };
  EXPECT_EQ(u32(5), 40u);         // header size
  EXPECT_EQ(u32(5 + 16), 3u);     // compression: channel masks
  // The three channel masks follow the 40-byte header, which begins after the 5-byte name prefix.
  EXPECT_EQ(u32(5 + 40), 0xFF0000u);
  EXPECT_EQ(u32(5 + 44), 0xFF00u);
  EXPECT_EQ(u32(5 + 48), 0xFFu);
  const auto pixels = boom.Picture().PixelBytes();
  // At 4 bytes per pixel: 2084 × 104 × 4 = 866,816 bytes.
  ASSERT_EQ(pixels.size(), 2084u * 104u * 4u);
  // The fourth byte of every pixel, at offsets 3, 7, 11 and so on, must be zero.
  for (std::size_t i = 3; i < pixels.size(); i += 4) ASSERT_EQ(pixels[i], 0) << "pixel byte " << i;

  // Every stage draws something, and so does the unused nineteenth in the last 86 columns.
  for (int stage = 0; stage < 19; ++stage) {
    int drawn = 0;
    for (int y = 0; y < 104; ++y)
      for (int x = stage * 111; x < std::min(stage * 111 + 111, 2084); ++x) drawn += boom.Picture().PixelColor(x, y) != 0;
    EXPECT_GT(drawn, 4) << "stage " << stage;
  }
}

TEST_F(TBuiltInLists, NamesLookupsAndPatternCounts) {
  // Lookup ignores case: "boom" finds the item named "Boom".
  EXPECT_EQ(&main.Items().FindByName("boom"), &Item(main, "Boom"));
  try {
    main.Items().FindByName("Line8");
    ADD_FAILURE() << "Line8 found";
  } catch (const EPictureCollectionError& e) {
    // A failed lookup throws with a message that names the image.
    EXPECT_STREQ(e.what(), "Image 'Line8' not found");
  }
  for (int32_t i = 0; i < main.Items().Count(); ++i) {
    const TPictureCollectionItem& item = main.Items().Items(i);
    // Boom counts 18 patterns, so the clipped nineteenth stage is not counted. Line items are 16
    // wide with 8-wide patterns, giving 2. Every other item is a single pattern.
    const int expected = item.Name() == "Boom" ? 18 : item.Name().rfind("Line", 0) == 0 ? 2 : 1;
    EXPECT_EQ(item.NumPatterns(), expected) << item.Name();
  }
  for (int32_t i = 0; i < wall.Items().Count(); ++i) EXPECT_EQ(wall.Items().Items(i).NumPatterns(), 1) << i;
  TPictureCollectionItem& seven = Item(wall, "7");
  EXPECT_EQ(seven.PatternWidth, 0);
  // A pattern width of 0 falls back to the whole 32-pixel picture.
  EXPECT_EQ(seven.EffectiveWidth(), 32);
  EXPECT_EQ(seven.EffectiveHeight(), 32);
}

TEST_F(TBuiltInLists, TransparentPartsLeaveBlackUnchanged) {
  // The vehicle's surround, the explosion's background, the trails' keyed rings and the walls'
  // margins: every picture pixel of exactly the transparent colour leaves the black
  // destination black, and the rest of the picture does get drawn.
  for (TDXImageList* list : {&main, &wall}) {
    for (int32_t i = 0; i < list->Items().Count(); ++i) {
      TPictureCollectionItem& item = list->Items().Items(i);
      if (!item.Transparent) continue;
      SCOPED_TRACE(item.Name());
      const int w = item.EffectiveWidth(), h = item.EffectiveHeight();
      // Patterns are laid out left to right, then row by row. For Boom, across is 2084 / 111 = 18,
      // so pattern 5 starts at x 555, y 0.
      const int across = item.Picture().Width() / w;
      int keyed = 0;
      for (int p = 0; p < item.NumPatterns(); ++p) {
        const auto dest = DrawnOnBlack(item, p);
        int drawn = 0;
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            const TColor source = item.Picture().PixelColor((p % across) * w + x, (p / across) * h + y);
            const uint32_t out = dest->ReadPixel(x, y);
            if (source == item.TransparentColor()) {
              ++keyed;
              // A source pixel exactly equal to the key must leave the black destination
              // untouched.
              ASSERT_EQ(out, 0u) << "pattern " << p << " at " << x << "," << y;
            }
            drawn += out != 0;
          }
        EXPECT_GT(drawn, 0) << "pattern " << p;
      }
      // Each transparent picture must contain at least one keyed pixel, so the check above is
      // never vacuous.
      EXPECT_GT(keyed, 0);
    }
  }
}

TEST_F(TBuiltInLists, TrailRingsMatchTheKeyInSixteenBits) {
  // Ring pixels of pattern 0 that match the key in the 16-bit display format, and that
  // equal it exactly. Line0's ring is dark red with black corners only.
  const std::array<std::pair<int, int>, 8> expected = {{
      {4, 4}, {28, 28}, {27, 13}, {28, 28}, {28, 28}, {28, 28}, {28, 28}, {28, 28}}};
  for (int n = 0; n < 8; ++n) {
    const TPictureCollectionItem& line = Item(main, "Line" + std::to_string(n));
    SCOPED_TRACE(line.Name());
    TDirectDrawSurface surface(display.DDraw());
    surface.LoadFromPicture(line.Picture(), {0, 0, 16, 8});
    // MatchColor maps the key to the 16-bit pixel value. That format drops low colour bits, so
    // ring pixels close to the key can also match it. This is why the expected matching counts are
    // never below the exact counts.
    const uint32_t key = surface.MatchColor(line.TransparentColor());
    int matching = 0, exact = 0;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 16; ++x) {
        // The ring is the 8 by 8 border of pattern 0, which is 28 pixels. A count of 28 means the
        // whole ring is keyed. Every pixel outside the ring, including all of pattern 1, must not
        // match the key.
        const bool ring = x < 8 && (x == 0 || y == 0 || x == 7 || y == 7);
        const bool matches = surface.ReadPixel(x, y) == key;
        if (!ring) {
          EXPECT_FALSE(matches) << "drawn pixel " << x << "," << y << " would vanish";
          continue;
        }
        matching += matches;
        exact += line.Picture().PixelColor(x, y) == line.TransparentColor();
      }
    EXPECT_EQ(matching, expected[static_cast<std::size_t>(n)].first);
    // Line2 shows the gap: 27 ring pixels match in 16 bits, but only 13 equal the key exactly.
    EXPECT_EQ(exact, expected[static_cast<std::size_t>(n)].second);
  }
}

TEST_F(TBuiltInLists, WallMarginsFollowTheJoiningTable) {
  struct TSides {
    bool top, bottom, left, right;  // closed
  };
  // Rows give top, bottom, left and right. Tile n uses row (n − 1) % 16, so tiles 1 and 17, 2 and
  // 18, and so on share a margin layout.
  constexpr std::array<TSides, 16> closed = {{
      {1, 0, 1, 1}, {1, 1, 1, 0}, {1, 1, 0, 0}, {1, 1, 0, 1}, {0, 0, 1, 1}, {1, 0, 1, 0}, {1, 0, 0, 1}, {1, 1, 1, 1},
      {0, 1, 1, 1}, {0, 1, 1, 0}, {0, 1, 0, 1}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}, {0, 0, 0, 0},
  }};
  const TColor key = MakeColor(255, 0, 255);
  for (int n = 1; n <= 32; ++n) {
    const TDIB& pic = Item(wall, std::to_string(n)).Picture();
    const TSides s = closed[static_cast<std::size_t>((n - 1) % 16)];
    SCOPED_TRACE("wall " + std::to_string(n));
    // The four corner pixels are keyed in every tile, whichever sides are closed.
    for (auto [x, y] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}}) EXPECT_EQ(pic.PixelColor(x, y), key);
    // Along each side, positions 1..30 (the corners are keyed in every tile).
    const struct {
      bool closedSide;
      int edgeX, edgeY, stepX, stepY, inX, inY;
    } sides[] = {
        {s.top, 0, 0, 1, 0, 0, 1},
        {s.bottom, 0, 31, 1, 0, 0, -1},
        {s.left, 0, 0, 0, 1, 1, 0},
        {s.right, 31, 0, 0, 1, -1, 0},
    };
    for (const auto& side : sides)
      for (int i = 1; i <= 30; ++i) {
        const int x = side.edgeX + side.stepX * i, y = side.edgeY + side.stepY * i;
        const TColor edge = pic.PixelColor(x, y);
        if (!side.closedSide) {
          EXPECT_NE(edge, key) << "open side at " << x << "," << y;
          continue;
        }
        EXPECT_EQ(edge, key) << "margin at " << x << "," << y;
        // The outline runs inside the margin; where another closed side's margin crosses it,
        // that margin wins.
        const int ox = x + side.inX, oy = y + side.inY;
        // An outline pixel lying in another closed side's margin row or column must be keyed.
        // Every other outline pixel must be black.
        const bool crossed = (s.left && ox == 0) || (s.right && ox == 31) || (s.top && oy == 0) || (s.bottom && oy == 31);
        EXPECT_EQ(pic.PixelColor(ox, oy), crossed ? key : 0) << "outline at " << ox << "," << oy;
      }
  }
}

// Brightness of a colour value, 0..765.
int Brightness(TColor c) { return ColorRed(c) + ColorGreen(c) + ColorBlue(c); }

TEST_F(TBuiltInLists, LooksMatchTheirRoles) {
  // The vehicle points right: its rightmost drawn column is a narrow nose on the middle row,
  // its tail end is wide.
  const TDIB& gero = Item(main, "Gero1").Picture();
  // Returns the first and last drawn rows of column x. An empty column gives first 38 and last -1.
  auto drawnRows = [&](int x) {
    int first = 38, last = -1;
    for (int y = 0; y < 38; ++y)
      if (gero.PixelColor(x, y) != 0) first = std::min(first, y), last = std::max(last, y);
    return std::pair{first, last};
  };
  // Scans leftward from column 39 to the first column that has any drawn pixel.
  int nose = 39;
  while (nose > 0 && drawnRows(nose).second < 0) --nose;
  const auto [noseTop, noseBottom] = drawnRows(nose);
  EXPECT_GE(nose, 34);
  EXPECT_LE(noseBottom - noseTop, 4);
  // For 38 rows the middle lies between rows 18 and 19, hence 18.5, allowed to be off by 2.
  EXPECT_NEAR((noseTop + noseBottom) / 2.0, 18.5, 2.0);
  const auto [tailTop, tailBottom] = drawnRows(12);
  EXPECT_GE(tailBottom - tailTop, 28);

  // Each trail picture: a darker and a lighter square, each brightest in its middle dot.
  for (int n = 0; n < 8; ++n) {
    const TDIB& line = Item(main, "Line" + std::to_string(n)).Picture();
    SCOPED_TRACE(n);
    // Sums the brightness of the 6 by 6 inside of each pattern, leaving out the ring. Pattern p
    // starts at x = p × 8.
    int sum[2] = {0, 0};
    for (int p = 0; p < 2; ++p) {
      // dot ends as the dimmest of the four middle pixels. Every other inside pixel must be darker
      // than it.
      int dot = 765;
      for (int y = 1; y < 7; ++y)
        for (int x = 1; x < 7; ++x) {
          const int b = Brightness(line.PixelColor(p * 8 + x, y));
          sum[p] += b;
          if ((x == 3 || x == 4) && (y == 3 || y == 4)) dot = std::min(dot, b);
        }
      for (int y = 1; y < 7; ++y)
        for (int x = 1; x < 7; ++x)
          if (!((x == 3 || x == 4) && (y == 3 || y == 4))) {
            EXPECT_LT(Brightness(line.PixelColor(p * 8 + x, y)), dot);
          }
    }
    // Pattern 0 must be the darker square overall.
    EXPECT_LT(sum[0], sum[1]);
  }

  // The explosion grows over its first stages and ends darker than it starts.
  const TDIB& boom = Item(main, "Boom").Picture();
  auto stage = [&](int s) {
    // reach is the largest horizontal or vertical distance of a drawn pixel from the stage's
    // centre at 55,52. An empty stage gives brightness 0 instead of dividing by zero.
    int reach = 0, drawn = 0;
    long brightness = 0;
    for (int y = 0; y < 104; ++y)
      for (int x = 0; x < 111; ++x) {
        const TColor c = boom.PixelColor(s * 111 + x, y);
        if (c == 0) continue;
        ++drawn;
        brightness += Brightness(c);
        reach = std::max({reach, std::abs(x - 55), std::abs(y - 52)});
      }
    return std::pair{reach, drawn ? brightness / drawn : 0};
  };
  EXPECT_LT(stage(0).first, stage(4).first);
  EXPECT_LT(stage(4).first, stage(9).first);
  // The average drawn brightness at stage 2 must exceed twice that at stage 16.
  EXPECT_GT(stage(2).second, 2 * stage(16).second);
}

TEST(BuiltInLayout, HoldsTheDefaultKeysAndTheDisplaySettings) {
  const TLayoutObject layout = BuiltInLayout();
  const TLayoutObject* input = layout.FindChild("DxInput");
  ASSERT_NE(input, nullptr);
  const TLayoutValue* assigns = input->Properties.Find("Keyboard.Assigns");
  ASSERT_NE(assigns, nullptr);
  // 432 bytes hold 108 32-bit codes: three slots for each of 36 states.
  ASSERT_EQ(assigns->Bytes.size(), 432u);
  std::array<int32_t, 108> codes{};
  // Each row holds a state followed by its three slot codes. States not listed keep 0 in every
  // slot.
  const int32_t table[][4] = {
      {0, 0x4B, 0x26, 0x68}, {1, 0x4A, 0x28, 0x62}, {2, 0x48, 0x25, 0x64}, {3, 0x4C, 0x27, 0x66},
      {4, 0x5A, 0x20, 0}, {5, 0x58, 0x0D, 0}, {12, 0x71, 0, 0},
  };
  for (const auto& row : table)
    for (int slot = 0; slot < 3; ++slot) codes[static_cast<std::size_t>(row[0] * 3 + slot)] = row[slot + 1];
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const auto* b = &assigns->Bytes[i * 4];
    EXPECT_EQ(int32_t(uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24), codes[i])
        << "state " << i / 3 << " slot " << i % 3;
  }

  TDXDraw display;
  // Only the display is passed. The other three targets are left null, so just the display
  // settings are read.
  LoadGameFormLayout(layout, {&display, nullptr, nullptr, nullptr});
  EXPECT_EQ(display.Display().Width(), 1280);
  EXPECT_EQ(display.Display().Height(), 1024);
  EXPECT_EQ(display.Display().BitCount(), 16);
  EXPECT_TRUE(display.Display().FixedBitCount);
  EXPECT_TRUE(display.Display().FixedRatio);
  EXPECT_FALSE(display.Display().FixedSize);
  EXPECT_TRUE(display.AutoInitialize);
  EXPECT_TRUE(display.AutoSize);
  EXPECT_EQ(display.Options(), (TDXDrawOptions{TDXDrawOption::doFullScreen, TDXDrawOption::doAllowReboot,
                                               TDXDrawOption::doWaitVBlank, TDXDrawOption::doCenter,
                                               TDXDrawOption::doDirectX7Mode, TDXDrawOption::doHardware,
                                               TDXDrawOption::doSelectDriver}));
  EXPECT_FALSE(display.Initialized());  // reading the layout does not start the display
}

// ---- Colour icons ------------------------------------------------------------------------

struct TIcon {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  // Pixels are stored row by row, 4 bytes each in red, green, blue, alpha order. At points to a
  // pixel's first byte.
  const uint8_t* At(int x, int y) const { return &rgba[static_cast<std::size_t>(y * width + x) * 4]; }
};

bool DecodeIcon(std::span<const uint8_t> data, TIcon& icon) {
  png_image image;
  // The zeroed struct and the version must be set before png_image_begin_read_from_memory reads
  // the header.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data.data(), data.size())) return false;
  // The format is set after the header is read, so finish_read converts any stored format to 8-bit
  // RGBA. PNG_IMAGE_SIZE then sizes the buffer for that format, and stride 0 means tightly packed
  // rows.
  image.format = PNG_FORMAT_RGBA;
  icon.width = static_cast<int>(image.width);
  icon.height = static_cast<int>(image.height);
  icon.rgba.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, icon.rgba.data(), 0, nullptr) != 0;
}

TEST(ColourIcons, TenBallsWithTransparentCornersAndAHighlight) {
  // Which channels dominate each ball: the colour table's red, green, blue, lilac, grey,
  // orange, yellow and violet.
  const std::array<std::array<int, 3>, 8> colours = {{
      {255, 0, 0}, {0, 255, 33}, {0, 38, 255}, {178, 0, 255}, {128, 128, 128}, {255, 106, 0}, {255, 216, 0}, {255, 0, 110}}};
  for (int n = 0; n < 10; ++n) {
    SCOPED_TRACE("colour" + std::to_string(n) + ".png");
    TIcon icon;
    ASSERT_TRUE(DecodeIcon(assets::Find("icons/colour" + std::to_string(n) + ".png"), icon));
    ASSERT_EQ(icon.width, 12);
    ASSERT_EQ(icon.height, 12);
    // All four corners must be fully transparent, and the centre fully opaque.
    for (auto [x, y] : {std::pair{0, 0}, {11, 0}, {0, 11}, {11, 11}}) EXPECT_EQ(icon.At(x, y)[3], 0);
    EXPECT_EQ(icon.At(6, 6)[3], 255);
    bool highlight = false;
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 6; ++x) {
        const uint8_t* p = icon.At(x, y);
        // The upper-left 6 by 6 quarter must contain at least one opaque pixel with every channel
        // at 230 or more.
        highlight |= p[3] == 255 && p[0] >= 230 && p[1] >= 230 && p[2] >= 230;
      }
    EXPECT_TRUE(highlight);
    if (n < 8) {
      // A pixel on the lower right, away from the highlight, shows the ball's own colour.
      const uint8_t* p = icon.At(7, 7);
      const auto& c = colours[static_cast<std::size_t>(n)];
      // Both colours are scaled so their largest channel is 255, which compares hue apart from
      // shading. The uint8_t{1} avoids dividing by zero on a black pixel. For example, a pixel of
      // 200,20,10 against red becomes 255, 25.5, 12.75, within 40 of 255, 0, 0.
      for (int ch = 0; ch < 3; ++ch)
        EXPECT_NEAR(p[ch] * 255.0 / std::max({p[0], p[1], p[2], uint8_t{1}}), c[static_cast<std::size_t>(ch)] * 255.0 / std::max({c[0], c[1], c[2]}), 40.0)
            << "channel " << ch;
    }
    // Icon 8 is checked sector by sector. Icon 9 is checked only for its size, corners, centre and
    // highlight.
    if (n == 8) {
      // Four sectors: red upper left, green upper right, blue lower right, orange lower left.
      const uint8_t* ul = icon.At(2, 5);
      const uint8_t* ur = icon.At(8, 3);
      const uint8_t* lr = icon.At(8, 8);
      const uint8_t* ll = icon.At(3, 8);
      EXPECT_TRUE(ul[0] > 2 * ul[1] && ul[0] > 2 * ul[2]);
      EXPECT_TRUE(ur[1] > 2 * ur[0] && ur[1] > 2 * ur[2]);
      EXPECT_TRUE(lr[2] > 2 * lr[0] && lr[2] > 2 * lr[1]);
      // Orange is recognised by red above green above blue.
      EXPECT_TRUE(ll[0] > 2 * ll[2] && ll[1] > ll[2] && ll[0] > ll[1]);
    }
  }
}

}  // namespace
}  // namespace quellrun
