// SPDX-License-Identifier: GPL-3.0-or-later
// image_list_test.cpp -- image lists: name hash and lookup, tiles and patterns, transparency
// re-keying, the display's notifications, loss and rebuild, errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/picture/image_list.h"
#include "platform/null/null_presenter.h"

using namespace quellrun;
using O = TDXDrawOption;

namespace {

// A 24-bit picture whose pixel (x, y) has the colour (x mod 256, y, 40).
TDIB Picture(int32_t w, int32_t h) {
  TDIB d;
  d.SetSize(w, h, 24);
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = d.ScanLineForWrite(y);
    for (int32_t x = 0; x < w; ++x) {
      row[3 * x] = 40;
      row[3 * x + 1] = static_cast<uint8_t>(y);
      row[3 * x + 2] = static_cast<uint8_t>(x);
    }
  }
  return d;
}

uint64_t Hash(const TDirectDrawSurface& s) {
  uint64_t h = 1469598103934665603ull;
  for (int y = 0; y < s.Height(); ++y) {
    const uint8_t* row = s.ScanLine(y);
    for (int i = 0; i < s.Width() * 2; ++i) h = (h ^ row[i]) * 1099511628211ull;
  }
  return h;
}

struct ImageListFixture : ::testing::Test {
  TFormComponent form{1};
  TTestDXDrawPresenter presenter;
  TDXDraw dx{&form, &presenter};
  TDXImageList list{&form};

  ImageListFixture() {
    dx.SetOptions({O::doFullScreen, O::doWaitVBlank, O::doCenter});
    dx.Display().SetWidth(1280);
    dx.Display().SetHeight(1024);
    dx.Display().SetBitCount(16);
    dx.SetBounds(TRect{0, 0, 1280, 1024});
  }
  TPictureCollectionItem& AddItem(const std::string& name, const TDIB& pic, int32_t pw, int32_t ph) {
    TPictureCollectionItem& i = list.Items().Add();
    i.SetName(name);
    i.SetPicture(pic);
    i.PatternWidth = pw;
    i.PatternHeight = ph;
    return i;
  }
};

}  // namespace

TEST(PictureCollection, NameHash) {
  EXPECT_EQ(TPictureCollection::NameHash(""), 0);
  EXPECT_EQ(TPictureCollection::NameHash("7"), 16);
  EXPECT_EQ(TPictureCollection::NameHash("10"), 130);
}

// Lookups ignore case (Cyrillic included) and tell apart the names that share a bucket: the
// eight trail names all do (same length, first and second-to-last letters).
TEST(PictureCollection, LookupsWithinOneBucketIgnoringCase) {
  TPictureCollection c;
  for (int i = 0; i < 8; ++i) c.Add().SetName("Line" + std::to_string(i));
  c.Add().SetName("\xC0\xC1\xC2");  // АБВ
  EXPECT_EQ(c[0].Bucket(), c[7].Bucket());
  const struct {
    const char* name;
    int index;
  } cases[] = {{"line0", 0}, {"LINE3", 3}, {"lInE7", 7}, {"\xE0\xE1\xE2", 8}, {"\xC0\xE1\xC2", 8}};
  for (const auto& k : cases) {
    const TPictureCollectionItem* found = c.Find(k.name);
    ASSERT_NE(found, nullptr) << k.name;
    EXPECT_EQ(found->Index(), k.index) << k.name;
  }
  EXPECT_EQ(c.Find("Line8"), nullptr);
  EXPECT_EQ(c.Find("Line"), nullptr);
}

TEST(PictureCollection, FindByNameMostRecentlyNamedWins) {
  TPictureCollection c;
  TPictureCollectionItem& boom = c.Add();
  boom.SetName("Boom");
  TPictureCollectionItem& a = c.Add();
  a.SetName("A");
  TPictureCollectionItem& a2 = c.Add();
  a2.SetName("a");
  EXPECT_EQ(&c.FindByName("boom"), &boom);
  EXPECT_EQ(&c.FindByName("A"), &a2);
  EXPECT_EQ(&c.FindByName("a"), &a2);
  a.SetName("X");
  a.SetName("A");  // renamed last: now it wins
  EXPECT_EQ(&c.FindByName("a"), &a);
  try {
    c.FindByName("Line9");
    FAIL() << "no error";
  } catch (const EPictureCollectionError& e) {
    EXPECT_STREQ(e.what(), "Image 'Line9' not found");
  }
  // Deleting unlinks the item and renumbers the later ones.
  c.Delete(1);
  EXPECT_EQ(&c.FindByName("a"), &a2);
  EXPECT_EQ(a2.Index(), 1);
  EXPECT_EQ(c.Count(), 2);
  c.Delete(0);
  EXPECT_EQ(c.Find("boom"), nullptr);
  EXPECT_EQ(a2.Index(), 0);
}

TEST(PictureCollection, SizesBeforeBuilding) {
  TPictureCollection c;
  TPictureCollectionItem& boom = c.Add();
  boom.SetPicture(Picture(2084, 104));
  boom.PatternWidth = 111;
  boom.PatternHeight = 104;
  EXPECT_EQ(boom.NumPatterns(), 18);
  EXPECT_EQ(boom.EffectiveWidth(), 111);
  TPictureCollectionItem& wall = c.Add();
  wall.SetPicture(Picture(32, 32));
  EXPECT_EQ(wall.EffectiveWidth(), 32);
  EXPECT_EQ(wall.EffectiveHeight(), 32);
  EXPECT_EQ(wall.NumPatterns(), 1);
  TPictureCollectionItem& skip = c.Add();
  skip.SetPicture(Picture(18, 8));
  skip.PatternWidth = 8;
  skip.PatternHeight = 8;
  skip.SkipWidth = 2;
  EXPECT_EQ(skip.NumPatterns(), 2);  // 18 div 10 = 1, and exactly 8 pixels remain
  EXPECT_EQ(skip.PatternRect(0), TRect{});
  EXPECT_EQ(skip.PatternSurface(0), nullptr);
}

TEST_F(ImageListFixture, PrepareAllNeedsARunningDisplay) {
  try {
    list.Items().PrepareAll(dx);
    FAIL() << "no error";
  } catch (const EPictureCollectionError& e) {
    EXPECT_STREQ(e.what(), "TPictureCollection cannot be initialized");
  }
}

TEST_F(ImageListFixture, TilesAndPatterns) {
  TPictureCollectionItem& boom = AddItem("Boom", Picture(2084, 104), 111, 104);
  TPictureCollectionItem& line = AddItem("Line0", Picture(16, 8), 8, 8);
  TPictureCollectionItem& wall = AddItem("7", Picture(32, 32), 0, 0);
  TPictureCollectionItem& big = AddItem("Big", Picture(1100, 40), 100, 20);
  big.SkipHeight = 0;
  TPictureCollectionItem& sys = AddItem("Sys", Picture(1100, 40), 100, 20);
  sys.SystemMemory = true;
  TPictureCollectionItem& tall = AddItem("Tall", Picture(100, 1100), 100, 100);
  list.SetDXDraw(&dx);
  EXPECT_FALSE(boom.Attached());
  dx.StartDisplay();
  ASSERT_TRUE(boom.Attached());

  // Tiles: 1100 x 40 in 100 x 20 patterns are kept on tiles of 600 x 40 (the smallest
  // multiple of the pattern reaching 512 pixels), 100 x 1100 in 100 x 100 on tiles of
  // 100 x 600; system memory keeps one surface.
  const struct {
    TPictureCollectionItem* item;
    std::vector<TRect> tiles;  // each tile's size
  } tiles[] = {
      {&boom, {{0, 0, 555, 104}, {0, 0, 555, 104}, {0, 0, 555, 104}, {0, 0, 419, 104}}},
      {&line, {{0, 0, 16, 8}}},
      {&wall, {{0, 0, 32, 32}}},
      {&big, {{0, 0, 600, 40}, {0, 0, 500, 40}}},
      {&sys, {{0, 0, 1100, 40}}},
      {&tall, {{0, 0, 100, 600}, {0, 0, 100, 500}}},
  };
  for (const auto& t : tiles) {
    ASSERT_EQ(t.item->SurfaceCount(), static_cast<int>(t.tiles.size())) << t.item->Name();
    for (int i = 0; i < t.item->SurfaceCount(); ++i)
      EXPECT_EQ(t.item->Surface(i)->ClientRect(), t.tiles[static_cast<std::size_t>(i)]) << t.item->Name() << " " << i;
  }
  EXPECT_TRUE(sys.Surface(0)->SystemMemory());
  const struct {
    TPictureCollectionItem* item;
    int count;
  } counts[] = {{&boom, 18}, {&line, 2}, {&wall, 1}, {&big, 22}, {&sys, 22}, {&tall, 11}};
  for (const auto& c : counts) EXPECT_EQ(c.item->NumPatterns(), c.count) << c.item->Name();

  // Patterns: a rectangle on a tile; an index outside the item has none.
  const struct {
    TPictureCollectionItem* item;
    int index;
    TRect rect;
    int tile;  // -1: no surface
  } patterns[] = {
      {&boom, 5, {0, 0, 111, 104}, 1},      {&boom, 17, {222, 0, 333, 104}, 3},
      {&boom, -1, {}, -1},                  {&boom, 18, {}, -1},
      {&line, 0, {0, 0, 8, 8}, 0},          {&line, 1, {8, 0, 16, 8}, 0},
      {&wall, 0, {0, 0, 32, 32}, 0},
      {&big, 16, {500, 20, 600, 40}, 0},    {&big, 17, {0, 20, 100, 40}, 1},  // row 1, column 6: x = 600
      {&sys, 17, {600, 20, 700, 40}, 0},
      {&tall, 5, {0, 500, 100, 600}, 0},    {&tall, 7, {0, 100, 100, 200}, 1},  // y = 700: the second tile
  };
  for (const auto& p : patterns) {
    EXPECT_EQ(p.item->PatternRect(p.index), p.rect) << p.item->Name() << " " << p.index;
    EXPECT_EQ(p.item->PatternSurface(p.index), p.tile < 0 ? nullptr : p.item->Surface(p.tile))
        << p.item->Name() << " " << p.index;
  }
  // Pattern 17's first pixel is picture column 17 * 111 = 1887, colour (95, 0, 40): in 5-6-5
  // red 95 keeps 11 of 31, blue 40 keeps 5.
  EXPECT_EQ(boom.PatternSurface(17)->ReadPixel(222, 0), (11u << 11) | 5u);
}

TEST_F(ImageListFixture, TransparentColorKeysEveryTile) {
  TPictureCollectionItem& boom = AddItem("Boom", Picture(2084, 104), 111, 104);
  boom.SetTransparentColor(MakeColor(0, 0, 40));
  list.SetDXDraw(&dx);
  dx.StartDisplay();
  const uint32_t key = 5;  // (0, 0, 40) in 5-6-5: blue 40 keeps 5 of 31
  for (int i = 0; i < boom.SurfaceCount(); ++i) EXPECT_EQ(boom.Surface(i)->KeyColor(), key);
  boom.SetTransparentColor(MakeColor(255, 0, 255));
  for (int i = 0; i < boom.SurfaceCount(); ++i) EXPECT_EQ(boom.Surface(i)->KeyColor(), 0xF81Fu);
  // The key drawn: column 0 of row 0 has colour (0, 0, 40) and is left out once keyed to it.
  boom.SetTransparentColor(MakeColor(0, 0, 40));
  dx.BackSurface()->FillSolid(0x1111);
  boom.DrawPattern(*dx.BackSurface(), Bounds(0, 0, 111, 104), 0);
  EXPECT_EQ(dx.BackSurface()->ReadPixel(0, 0), 0x1111u);
  EXPECT_EQ(dx.BackSurface()->ReadPixel(1, 0), 0x1111u);  // (1, 0, 40) converts to the key as well
  EXPECT_EQ(dx.BackSurface()->ReadPixel(8, 0), (1u << 11) | 5u);  // (8, 0, 40): red 8 keeps 1
  boom.Transparent = false;
  boom.DrawPattern(*dx.BackSurface(), Bounds(0, 0, 111, 104), 0);
  EXPECT_EQ(dx.BackSurface()->ReadPixel(0, 0), key);
}

TEST_F(ImageListFixture, NotificationsDriveTheItems) {
  TPictureCollectionItem& item = AddItem("Gero1", Picture(40, 38), 40, 38);
  dx.StartDisplay();
  list.SetDXDraw(&dx);  // bound to a running display: attached and built at once
  EXPECT_TRUE(item.Attached());
  EXPECT_EQ(item.SurfaceCount(), 1);
  dx.StopDisplay();
  EXPECT_FALSE(item.Attached());
  EXPECT_EQ(item.SurfaceCount(), 0);
  EXPECT_EQ(item.NumPatterns(), 1);  // computed from the stored sizes again
  dx.StartDisplay();
  EXPECT_EQ(item.SurfaceCount(), 1);
  list.SetDXDraw(nullptr);  // unbinding releases
  EXPECT_FALSE(item.Attached());
  EXPECT_EQ(dx.NotifyEventCount(), 0);
  list.SetDXDraw(&dx);
  EXPECT_EQ(item.SurfaceCount(), 1);
  // Drawing while detached or with a bad index draws nothing.
  TDirectDrawSurface& back = *dx.BackSurface();
  back.FillSolid(0);
  item.DrawPattern(back, Bounds(0, 0, 40, 38), 1);
  item.DrawPattern(back, Bounds(0, 0, 40, 38), -1);
  item.DrawPatternRotated(back, 20, 19, 40, 38, 1, 0.5, 0.5, 64);
  EXPECT_EQ(back.ReadPixel(5, 5), 0u);
  item.DrawPatternRotated(back, 20, 19, 40, 38, 0, 0.5, 0.5, 0);
  EXPECT_NE(back.ReadPixel(5, 5), 0u);
  // Assign copies the settings and the picture, and rebuilds.
  TPictureCollectionItem& copy = list.Items().Add();
  copy.Prepare();
  copy.Assign(item);
  EXPECT_EQ(copy.PatternWidth, 40);
  EXPECT_TRUE(copy.Picture().SharesStoreWith(item.Picture()));
  EXPECT_EQ(copy.SurfaceCount(), 1);
}

TEST_F(ImageListFixture, DisplayGoneClearsTheBinding) {
  AddItem("Gero1", Picture(40, 38), 40, 38);
  {
    TDXDraw other(&form, &presenter);
    other.SetOptions({});
    other.SetBounds(TRect{0, 0, 64, 64});
    list.SetDXDraw(&other);
    other.StartDisplay();
    EXPECT_EQ(list.Items()[0].SurfaceCount(), 1);
  }
  EXPECT_EQ(list.DXDraw(), nullptr);
  EXPECT_FALSE(list.Items()[0].Attached());
}

TEST_F(ImageListFixture, LossAndRebuildGiveTheSamePixels) {
  TPictureCollectionItem& boom = AddItem("Boom", Picture(2084, 104), 111, 104);
  TPictureCollectionItem& gero = AddItem("Gero1", Picture(40, 38), 40, 38);
  list.SetDXDraw(&dx);
  dx.StartDisplay();
  auto frame = [&] {
    TDirectDrawSurface& back = *dx.BackSurface();
    back.FillSolid(0);
    for (int i = 0; i < boom.NumPatterns(); ++i) boom.DrawPattern(back, Bounds(i * 60, i * 40, 111, 104), i);
    gero.DrawPatternRotated(back, 600, 500, 40, 38, 0, 0.5, 0.5, 37);
    return Hash(back);
  };
  const uint64_t before = frame();
  presenter.Device->LoseSurfaces();
  EXPECT_TRUE(boom.Surface(0)->IsLost());
  ASSERT_TRUE(dx.CanDrawNow());  // restores, clears and rebuilds every picture
  EXPECT_FALSE(boom.Surface(0)->IsLost());
  EXPECT_EQ(frame(), before);
}

TEST_F(ImageListFixture, BuildFailureKeepsTheSurfacesMadeSoFar) {
  TPictureCollectionItem& boom = AddItem("Boom", Picture(2084, 104), 111, 104);
  presenter.VideoMemoryBytes = 2 * 1112 * 104;  // two tiles fit (pitch 1112 bytes)
  list.SetDXDraw(&dx);
  dx.StartDisplay();  // the back surface falls back to system memory
  ASSERT_EQ(boom.SurfaceCount(), 4);
  presenter.Device->SetSystemMemoryExhausted(true);
  boom.Release();
  boom.Prepare();
  try {
    boom.BuildSurfaces();
    FAIL() << "no error";
  } catch (const EDirectDrawSurfaceError& e) {
    EXPECT_STREQ(e.what(), "Surface cannot be made");
  }
  EXPECT_EQ(boom.SurfaceCount(), 2);
  EXPECT_EQ(boom.NumPatterns(), 0);  // no patterns on a half-built item
}

TEST(ImageList, ColorTableIsKeptAsIs) {
  TDXImageList list;
  list.Items().ColorTable[3] = TRGBQuad{1, 2, 3, 4};
  EXPECT_EQ(WriteColorTable(list.Items().ColorTable)[12], 1);
}
