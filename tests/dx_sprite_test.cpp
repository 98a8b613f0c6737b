// SPDX-License-Identifier: GPL-3.0-or-later
// dx_sprite_test.cpp -- the sprite tree: depth order, passes, hit queries with the pixel
// test, sweeping, painting and frame animation, and the binding to the display.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/display/dx_draw.h"
#include "engine/sprites/dx_sprite.h"
#include "engine/picture/image_list.h"
#include "platform/null/null_presenter.h"

using namespace quellrun;

namespace {

using TLog = std::vector<std::string>;

// A sprite that records what the passes do to it and lets a test script its reactions.
class TProbe : public TImageSprite {
 public:
  TProbe(TLog* log, std::string name) : log_(log), name_(std::move(name)) {}
  ~TProbe() override {
    if (log_ != nullptr) log_->push_back("free " + name_);
  }
  void Step(int lag) override {
    log_->push_back("step " + name_);
    if (OnStep) OnStep(lag);
  }
  void Paint() override { log_->push_back("paint " + name_); }
  bool Touches(TSprite& other) override {
    log_->push_back("touch " + name_ + ">" + static_cast<TProbe&>(other).name_);
    return TouchAnswer;
  }
  void HandleHit(TSprite& other, bool& stop) override {
    log_->push_back("hit " + name_ + ">" + static_cast<TProbe&>(other).name_);
    if (OnHit) OnHit(other, stop);
  }
  const std::string& Name() const { return name_; }

  bool TouchAnswer = true;
  std::function<void(int)> OnStep;
  std::function<void(TSprite&, bool&)> OnHit;

 private:
  TLog* log_;
  std::string name_;
};

struct TreeFixture : ::testing::Test {
  TLog log;  // outlives the tree, whose sprites log their freeing
  TSpriteEngine root;

  TProbe& Make(TSprite& parent, const std::string& name, double x = 0, double y = 0, int w = 10,
               int h = 10) {
    TProbe& p = TSprite::Create<TProbe>(parent, &log, name);
    p.X = x;
    p.Y = y;
    p.Width = w;
    p.Height = h;
    return p;
  }
  std::vector<std::string> Order(const TSprite& parent) {
    std::vector<std::string> names;
    for (TSprite* s : parent.PaintOrder()) names.push_back(static_cast<TProbe*>(s)->Name());
    return names;
  }
};

TEST_F(TreeFixture, LaterInsertAtSameDepthPaintsBeneath) {
  Make(root, "first");
  Make(root, "second");
  TProbe& third = Make(root, "third");
  third.SetDepth(-1);
  EXPECT_EQ(Order(root), (std::vector<std::string>{"third", "second", "first"}));

  // SetDepth puts a sprite before those already at its new depth; an unchanged value
  // leaves it where it is.
  TProbe& fourth = Make(root, "fourth");
  fourth.SetDepth(1);
  fourth.SetDepth(1);
  TProbe& fifth = Make(root, "fifth");
  fifth.SetDepth(1);
  EXPECT_EQ(Order(root),
            (std::vector<std::string>{"third", "second", "first", "fifth", "fourth"}));
  third.SetDepth(-1);
  EXPECT_EQ(Order(root).front(), "third");
}

TEST_F(TreeFixture, OwnershipListsAndChildAtErrors) {
  TProbe& a = Make(root, "a");
  TProbe& a1 = Make(a, "a1");
  EXPECT_EQ(a.OwnerEngine(), &root);
  EXPECT_EQ(a1.OwnerEngine(), &root);
  EXPECT_EQ(a1.ParentSprite(), &a);
  EXPECT_EQ(root.OwnerEngine(), nullptr);
  EXPECT_EQ(&root.ChildAt(0), &a);
  EXPECT_EQ(a1.ChildCount(), 0);
  EXPECT_TRUE(a1.PaintOrder().empty());
  try {
    a1.ChildAt(3);
    FAIL();
  } catch (const ESpriteError& e) {
    EXPECT_EQ(std::string(e.what()), "Index of the list exceeds the range. (3)");
  }
  EXPECT_THROW(a.ChildAt(1), EListError);
  EXPECT_THROW(a.ChildAt(-1), EListError);
}

TEST_F(TreeFixture, AbsolutePositionsAndBoundsTruncateTowardZero) {
  struct Case {
    double x, y;
    TRect bounds;
  };
  const Case cases[] = {{-0.5, -1.5, {0, -1, 10, 9}},
                        {2.9, 0.999, {2, 0, 12, 10}},
                        {-7.99, 3.0, {-7, 3, 3, 13}}};
  TProbe& s = Make(root, "s");
  for (const Case& c : cases) {
    s.X = c.x;
    s.Y = c.y;
    EXPECT_EQ(s.GetBounds(), c.bounds) << c.x << "," << c.y;
  }
  root.X = 100;
  root.Y = -20;
  s.X = 5;
  s.Y = 5;
  TProbe& child = Make(s, "child", 1.5, 1.5);
  EXPECT_DOUBLE_EQ(child.AbsX(), 106.5);
  EXPECT_DOUBLE_EQ(child.AbsY(), -13.5);
  EXPECT_EQ(child.GetBounds(), Bounds(106, -13, 10, 10));
}

TEST_F(TreeFixture, SpriteMadeDuringStepWaitsForTheNextTick) {
  TProbe& a = Make(root, "a");
  Make(root, "b").Kill();  // killed sprites are still stepped
  a.OnStep = [&](int) {
    if (root.ChildCount() == 2) Make(root, "new");
  };
  root.StepAll(16);
  EXPECT_EQ(log, (TLog{"step a", "step b"}));
  log.clear();
  root.StepAll(16);
  EXPECT_EQ(log, (TLog{"step a", "step b", "step new"}));
}

TEST_F(TreeFixture, SweepFreesChildrenLastFirstAndEmptiesTheLists) {
  TProbe& a = Make(root, "a");
  Make(a, "a1");
  Make(a, "a2");
  TProbe& a3 = Make(a, "a3");
  TProbe& b = Make(root, "b");
  a3.Kill();
  a.Kill();
  a.Kill();
  b.Kill();
  ASSERT_EQ(root.KillList().size(), 3u);  // a killed twice is listed once
  EXPECT_EQ(root.KillList()[0], &a3);
  EXPECT_EQ(root.KillList()[1], &a);
  root.Sweep();
  // b (the last killed) first; freeing a frees a3, a2, a1 and takes a3 off the list.
  EXPECT_EQ(log, (TLog{"free b", "free a", "free a3", "free a2", "free a1"}));
  EXPECT_TRUE(root.KillList().empty());
  EXPECT_EQ(root.ChildCount(), 0);
  EXPECT_TRUE(root.PaintOrder().empty());
  EXPECT_THROW(root.ChildAt(0), ESpriteError);
}

TEST_F(TreeFixture, SweepLeavesLiveSiblingsInBothLists) {
  Make(root, "a");
  TProbe& b = Make(root, "b");
  b.SetDepth(-2);
  Make(root, "c");
  b.Kill();
  root.Sweep();
  EXPECT_EQ(root.ChildCount(), 2);
  EXPECT_EQ(static_cast<TProbe&>(root.ChildAt(1)).Name(), "c");
  EXPECT_EQ(Order(root), (std::vector<std::string>{"c", "a"}));
}

TEST(SpriteEngine, FreeingTheRootFreesTheTreeAndKillList) {
  TLog log;
  {
    TSpriteEngine root;
    TProbe& a = TSprite::Create<TProbe>(root, &log, "a");
    TSprite::Create<TProbe>(a, &log, "a1").Kill();
    TSprite::Create<TProbe>(root, &log, "b");
  }
  EXPECT_EQ(log, (TLog{"free b", "free a", "free a1"}));
}

TEST_F(TreeFixture, HitQueryVisitsInCreationOrderAndAsksBothSides) {
  TProbe& src = Make(root, "src", 0, 0);
  TProbe& a = Make(root, "a", 5, 5);
  TProbe& far = Make(root, "far", 50, 50);
  Make(a, "a1", 0, 0);  // at (5,5) through its parent
  TProbe& b = Make(root, "b", 9, 9);
  b.TouchAnswer = false;  // b refuses: no hit
  a.TouchAnswer = true;
  (void)far;
  EXPECT_EQ(src.FindHits(), 2);
  EXPECT_EQ(log, (TLog{"touch src>a", "touch a>src", "hit src>a", "touch src>a1", "touch a1>src",
                       "hit src>a1", "touch src>b", "touch b>src"}));
  EXPECT_EQ(root.HitSource, &src);

  // The source's own refusal skips the other's Touches.
  log.clear();
  src.TouchAnswer = false;
  EXPECT_EQ(src.FindHits(), 0);
  EXPECT_EQ(log, (TLog{"touch src>a", "touch src>a1", "touch src>b"}));
}

TEST_F(TreeFixture, EdgeOnlyOverlapNeverReachesTouches) {
  TProbe& src = Make(root, "src", 10, 10);
  Make(root, "right", 20, 10);
  Make(root, "below", 10, 20);
  Make(root, "left", 0, 10);
  Make(root, "corner", 20, 20);
  EXPECT_EQ(src.FindHits(), 0);
  EXPECT_TRUE(log.empty());
}

TEST(OverlapRect, SharedEdgesAndZeroSizes) {
  struct Case {
    TRect a, b;
    bool overlap;
  };
  const Case cases[] = {
      {{0, 0, 10, 10}, {9, 9, 20, 20}, true},
      {{0, 0, 10, 10}, {10, 0, 20, 10}, false},
      {{0, 0, 10, 10}, {0, 10, 10, 20}, false},
      {{5, 5, 5, 5}, {0, 0, 10, 10}, true},   // zero size strictly inside
      {{0, 5, 0, 5}, {0, 0, 10, 10}, false},  // zero size on the left edge
      {{5, 5, 5, 5}, {5, 5, 5, 5}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OverlapRect(c.a, c.b), c.overlap);
    EXPECT_EQ(OverlapRect(c.b, c.a), c.overlap);
  }
}

TEST_F(TreeFixture, SelfKillEndsTheQueryAfterOneHit) {
  TProbe& src = Make(root, "src");
  src.OnHit = [&](TSprite&, bool&) { src.Kill(); };
  TProbe& a = Make(root, "a");
  Make(a, "a1");
  Make(root, "b");
  EXPECT_EQ(src.FindHits(), 1);
  EXPECT_EQ(log, (TLog{"touch src>a", "touch a>src", "hit src>a"}));
  log.clear();
  EXPECT_EQ(src.FindHits(), 0);  // a killed source asks nothing
  EXPECT_TRUE(log.empty());
}

TEST_F(TreeFixture, HitStopFromTheHandlerEndsTheQuery) {
  TProbe& src = Make(root, "src");
  src.OnHit = [](TSprite&, bool& stop) { stop = true; };
  Make(root, "a");
  Make(root, "b");
  EXPECT_EQ(src.FindHits(), 1);
  EXPECT_EQ(log.back(), "hit src>a");
  EXPECT_EQ(std::count(log.begin(), log.end(), "touch src>b"), 0);
}

TEST_F(TreeFixture, SpriteMadeDuringTheQueryIsNotTested) {
  TProbe& src = Make(root, "src");
  TProbe& a = Make(root, "a");
  Make(root, "b");
  src.OnHit = [&](TSprite& other, bool&) {
    if (&other == &a) {
      Make(root, "boom");  // at the end of the root's children
      Make(root.ChildAt(2), "under-b");  // below a sprite not yet visited
    }
  };
  EXPECT_EQ(src.FindHits(), 2);
  for (const std::string& line : log) {
    EXPECT_EQ(line.find("boom"), std::string::npos) << line;
    EXPECT_EQ(line.find("under-b"), std::string::npos) << line;
  }
  log.clear();
  src.OnHit = nullptr;
  EXPECT_EQ(src.FindHits(), 4);  // the next query sees them
}

TEST_F(TreeFixture, QueryStartedByAHandlerLeavesTheRunningOneIntact) {
  TProbe& src = Make(root, "src");
  TProbe& a = Make(root, "a");
  TProbe& b = Make(root, "b");
  bool inner_done = false;
  src.OnHit = [&](TSprite& other, bool&) {
    if (&other == &a && !inner_done) {
      inner_done = true;
      EXPECT_EQ(b.FindHits(), 2);  // b's own query: src and a
    }
  };
  EXPECT_EQ(src.FindHits(), 2);  // src still goes on to b afterwards
  EXPECT_EQ(root.HitSource, &src);
  EXPECT_EQ(log.back(), "hit src>b");
}

TEST_F(TreeFixture, PaintSkipsSpritesOutsideTheTargetButVisitsTheirChildren) {
  TDirectDraw device(PixelFormat565);
  TDirectDrawSurface target(&device);
  target.CreateSized(100, 80);
  root.SetTarget(&target);
  EXPECT_EQ(root.TargetRect(), (TRect{0, 0, 100, 80}));
  TProbe& out = Make(root, "out", -50, 0);  // outside on the left
  Make(out, "in", 55, 0);                   // its child is inside at x = 5
  Make(root, "edge", 100, 0);               // touches the right edge only
  TProbe& low = Make(root, "low", 95, 75);  // overlaps a corner
  low.SetDepth(-1);
  root.PaintAll();
  EXPECT_EQ(log, (TLog{"paint low", "paint in"}));
}

TEST(ImageSpriteFrames, LoopingAnimationExample) {
  TSpriteEngine root;
  auto& s = TSprite::Create<TImageSprite>(root);
  s.FrameCount = 2;
  s.FrameLoop = true;
  s.FrameStep = 0.003;
  for (int lag = 1; lag <= 333; ++lag) {
    s.Step(1);
    ASSERT_EQ(s.FrameIndex(), 0) << lag;
  }
  s.Step(1);  // 334 lag units from 0
  EXPECT_EQ(s.FrameIndex(), 1);
  EXPECT_NEAR(s.FramePos, 1.002, 1e-9);
  for (int lag = 335; lag <= 2000; ++lag) {
    s.Step(1);
    ASSERT_LT(s.FramePos, 2.0);
    ASSERT_GE(s.FramePos, 0.0);
    const double off = std::fabs(s.FramePos - std::fmod(0.003 * lag, 2.0));
    ASSERT_LT(std::min(off, 2.0 - off), 1e-9) << lag;  // distance around the loop
    ASSERT_EQ(s.FrameIndex(), static_cast<int>(s.FramePos));
  }
  s.FramePos = 0.5;
  s.FrameStep = -1;  // backwards wraps to the end
  s.Step(1);
  EXPECT_DOUBLE_EQ(s.FramePos, 1.5);
  s.FrameCount = 0;
  s.Step(10);
  EXPECT_EQ(s.FramePos, 0);
}

TEST(ImageSpriteFrames, WithoutLoopingStopsOnTheLastFrame) {
  TSpriteEngine root;
  auto& s = TSprite::Create<TImageSprite>(root);
  s.FrameCount = 18;
  s.FrameStep = 0.01;
  s.Step(1750);
  EXPECT_EQ(s.FrameIndex(), 17);
  s.Step(100);
  EXPECT_EQ(s.FramePos, 17);
  EXPECT_EQ(s.FrameStep, 0);
  s.FrameStep = -0.5;
  s.Step(100);
  EXPECT_EQ(s.FramePos, 0);
  EXPECT_EQ(s.FrameStep, 0);
  auto& still = TSprite::Create<TImageSprite>(root);  // no frames at all
  still.Step(1000);
  EXPECT_EQ(still.FramePos, 0);
  EXPECT_EQ(still.FrameIndex(), 0);
}

// --- with a running display and pictures -------------------------------------------------

constexpr std::uint32_t kSolid = 0xFFFFFF;  // white: solid in every format
constexpr std::uint32_t kClear = 0x000000;  // black: the transparent colour

// A 24-bit picture from rows of '#' (solid) and '.' (transparent).
TDIB Picture(const std::vector<std::string>& rows) {
  TDIB dib;
  dib.SetSize(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), 24);
  for (int y = 0; y < static_cast<int>(rows.size()); ++y)
    for (int x = 0; x < static_cast<int>(rows[0].size()); ++x)
      dib.SetPixel(x, y, rows[y][x] == '#' ? kSolid : kClear);
  return dib;
}

struct DisplayFixture : ::testing::Test {
  TFormComponent form{1};
  TTestDXDrawPresenter presenter;
  std::unique_ptr<TDXDraw> draw;
  std::unique_ptr<TDXImageList> images;
  std::unique_ptr<TDXSpriteEngine> engine;

  void Start(int bitCount, int width = 64, int height = 48) {
    presenter.DesktopFormat = PixelFormatForBitCount(bitCount);
    draw = std::make_unique<TDXDraw>(&form, &presenter);
    draw->SetBounds(TRect{0, 0, width, height});
    images = std::make_unique<TDXImageList>(&form);
    images->SetDXDraw(draw.get());
    engine = std::make_unique<TDXSpriteEngine>(&form);
    engine->SetDXDraw(draw.get());
    draw->StartDisplay();
  }
  TPictureCollectionItem& Add(const std::string& name, const TDIB& dib, int pw = 0, int ph = 0) {
    TPictureCollectionItem& item = images->Items().Add();
    item.SetName(name);
    item.PatternWidth = pw;
    item.PatternHeight = ph;
    item.SetPicture(dib);
    item.BuildSurfaces();
    return item;
  }
  TImageSprite& Sprite(TPictureCollectionItem& item, double x, double y, bool pixelTest = true) {
    auto& s = TSprite::Create<TImageSprite>(engine->SpriteRoot());
    s.ImageItem = &item;
    s.Width = item.EffectiveWidth();
    s.Height = item.EffectiveHeight();
    s.FrameCount = item.NumPatterns();
    s.X = x;
    s.Y = y;
    s.PixelTest = pixelTest;
    return s;
  }
};

class PixelTest : public DisplayFixture, public ::testing::WithParamInterface<int> {};

TEST_P(PixelTest, TransparentOverlapMissesAndOneSolidPixelHits) {
  Start(GetParam());
  // A: a solid 2x2 block in the top-left corner of a 6x6 picture.
  auto& a_item = Add("a", Picture({"##....", "##....", "......", "......", "......", "......"}));
  // B: two 4x4 patterns; pattern 0 is solid only in its bottom-right pixel, pattern 1 only
  // in its top-left pixel.
  auto& b_item = Add("b", Picture({"....#...", "........", "........", "...#...."}), 4, 4);
  ASSERT_EQ(b_item.NumPatterns(), 2);
  auto& a = Sprite(a_item, 10, 10);
  auto& b = Sprite(b_item, 12, 12);  // overlaps A's transparent part only
  EXPECT_FALSE(a.Touches(b));
  b.X = 8;
  b.Y = 8;  // pattern 0's solid pixel (3,3) lands on A's (1,1)
  EXPECT_TRUE(a.Touches(b));
  b.FramePos = 1;  // pattern 1: solid pixel (0,0) lands on A's (-2,-2): outside A
  EXPECT_FALSE(a.Touches(b));
  b.X = 11;
  b.Y = 11;  // pattern 1's (0,0) on A's (1,1)
  EXPECT_TRUE(a.Touches(b));
  EXPECT_EQ(a.FindHits(), 1);
  b.X = 16;  // rectangles share only an edge: no overlap at all
  EXPECT_FALSE(a.Touches(b));
}

INSTANTIATE_TEST_SUITE_P(BitCounts, PixelTest, ::testing::Values(8, 16, 24, 32));

TEST_F(DisplayFixture, PixelTestFallsBackAsTheSurfacesAllow) {
  Start(16);
  auto& item = Add("dot", Picture({"#...", "...."}));
  auto& a = Sprite(item, 0, 0);
  auto& b = Sprite(item, 2, 0);  // same picture, same surface
  EXPECT_FALSE(a.Touches(b));
  b.X = 0;
  EXPECT_TRUE(a.Touches(b));

  // Not a pixel tester, or the other is no image sprite: the rectangles decide.
  b.X = 2;
  a.PixelTest = false;
  EXPECT_TRUE(a.Touches(b));
  a.PixelTest = true;
  TSprite& plain = TSprite::Create<TSprite>(engine->SpriteRoot());
  EXPECT_TRUE(a.Touches(plain));

  // A lock the device refuses answers no.
  auto& other = Add("other", Picture({"####", "####"}));
  auto& c = Sprite(other, 0, 0);
  EXPECT_TRUE(a.Touches(c));
  draw->DDraw()->SetLocksRefused(true);
  EXPECT_FALSE(a.Touches(c));
  draw->DDraw()->SetLocksRefused(false);
  EXPECT_FALSE(item.PatternSurface(0)->IsLocked());
  EXPECT_FALSE(other.PatternSurface(0)->IsLocked());

  // A sprite without a picture has nothing solid.
  c.ImageItem = nullptr;
  EXPECT_FALSE(a.Touches(c));
}

// The pixel test only reads: the pattern surfaces it locks keep what their keyed copies
// made from their pixels.
TEST_F(DisplayFixture, PixelTestLeavesThePatternSurfacesUnchanged) {
  Start(16);
  auto& dot = Add("dot", Picture({"#...", "...."}));
  auto& block = Add("block", Picture({"####", "####"}));
  auto& a = Sprite(dot, 0, 0);
  auto& b = Sprite(block, 0, 0);
  TDirectDrawSurface& sa = *dot.PatternSurface(0);
  TDirectDrawSurface& sb = *block.PatternSurface(0);
  const std::uint64_t before[] = {sa.ChangeCount(), sb.ChangeCount()};
  EXPECT_TRUE(a.Touches(b));
  EXPECT_EQ(a.FindHits(), 1);
  EXPECT_EQ(sa.ChangeCount(), before[0]);
  EXPECT_EQ(sb.ChangeCount(), before[1]);
  TLockDescription d;  // a lock for writing does count
  ASSERT_TRUE(sa.LockPixels(d));
  sa.UnlockPixels();
  EXPECT_NE(sa.ChangeCount(), before[0]);
}

TEST_F(DisplayFixture, PaintDrawsPatternsAtTheirBoundsWithTheViewOffset) {
  Start(16);
  auto& item = Add("two", Picture({"#...##", "......"}), 3, 2);  // two 3x2 patterns
  auto& s = Sprite(item, 4, 5);
  s.FramePos = 1.7;  // pattern 1
  engine->SpriteRoot().X = 10;
  engine->SpriteRoot().Y = -2;
  TDirectDrawSurface& back = *draw->BackSurface();
  back.FillSolid(0);
  engine->PaintSprites();
  const std::uint32_t white = back.MatchColor(0xFFFFFF);
  EXPECT_EQ(back.ReadPixel(14, 3), 0u);  // pattern 1's (0,0) is transparent
  EXPECT_EQ(back.ReadPixel(15, 3), white);
  EXPECT_EQ(back.ReadPixel(16, 3), white);
  EXPECT_EQ(back.ReadPixel(15, 4), 0u);
}

TEST_F(DisplayFixture, RotatedPaintIsCentredOnTheBounds) {
  Start(32, 80, 80);
  auto& item = Add("arrow", Picture({"#######..", "#######..", "........."}));
  auto& s = Sprite(item, 21.7, 30.2);
  s.Turn = 256 + 64;  // low 8 bits: a quarter turn
  TDirectDrawSurface& back = *draw->BackSurface();
  back.FillSolid(0);
  engine->PaintSprites();

  TDirectDrawSurface expected(draw->DDraw());
  expected.CreateSized(80, 80);
  expected.FillSolid(0);
  // R = (21, 30, 30, 33): centre ((21 + 30) div 2, (30 + 33) div 2) = (25, 31).
  item.DrawPatternRotated(expected, 25, 31, 9, 3, 0, 0.5, 0.5, 64);
  int differing = 0, lit = 0;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 80; ++x) {
      differing += back.ReadPixel(x, y) != expected.ReadPixel(x, y);
      lit += back.ReadPixel(x, y) != 0;
    }
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(lit, 14);
}

TEST_F(DisplayFixture, DisplayNotificationsSetAndClearTheTarget) {
  Start(16);
  EXPECT_EQ(engine->DXDraw(), draw.get());
  EXPECT_EQ(engine->SpriteRoot().Target(), draw->BackSurface());
  EXPECT_EQ(engine->SpriteRoot().TargetRect(), (TRect{0, 0, 64, 48}));
  auto& item = Add("dot", Picture({"#"}));
  Sprite(item, 0, 0);
  draw->SetBounds(TRect{0, 0, 80, 60});  // the back surface is made anew at the new size
  EXPECT_EQ(engine->SpriteRoot().Target(), draw->BackSurface());
  EXPECT_EQ(engine->SpriteRoot().TargetRect(), (TRect{0, 0, 80, 60}));
  draw->StopDisplay();
  EXPECT_EQ(engine->SpriteRoot().Target(), nullptr);
  engine->PaintSprites();  // nothing to paint on: nothing happens
  draw->StartDisplay();
  EXPECT_EQ(engine->SpriteRoot().Target(), draw->BackSurface());

  images.reset();
  const int listeners = draw->NotifyEventCount();
  draw.reset();  // the display goes: the engine drops its binding
  EXPECT_EQ(engine->DXDraw(), nullptr);
  EXPECT_EQ(engine->SpriteRoot().Target(), nullptr);
  EXPECT_EQ(listeners, 1);
}

TEST_F(DisplayFixture, BindingLateTargetsARunningDisplayAndUnbindingClears) {
  Start(16);
  TDXSpriteEngine late(&form);
  late.SetDXDraw(draw.get());
  EXPECT_EQ(late.SpriteRoot().Target(), draw->BackSurface());
  const int count = draw->NotifyEventCount();
  late.SetDXDraw(nullptr);
  EXPECT_EQ(late.SpriteRoot().Target(), nullptr);
  EXPECT_EQ(draw->NotifyEventCount(), count - 1);
  {
    TDXSpriteEngine gone(&form);
    gone.SetDXDraw(draw.get());
  }
  EXPECT_EQ(draw->NotifyEventCount(), count - 1);  // unregistered when freed
}

// --- the spatial index against a walk over the whole tree ------------------------------

// A scene of walls, thousands of trail segments, vehicles that move, turn, lay trail and run
// hit queries, explosions, a parent with children, a sprite whose bounds do not follow its
// place, and a driver that moves, kills and re-depths sprites between and inside the passes.
// Two copies of a scene run side by side, one with the spatial index and one walking the
// whole tree; every tick's hits, paint calls and frame must agree.
class TArena {
 public:
  enum class TKind { Wall, Segment, Vehicle, Boom, Parent, Child, Odd };

  class TThing : public TImageSprite {
   public:
    TThing(TArena& arena, TKind kind) : arena_(arena), kind_(kind), id_(arena.nextId_++) {
      arena_.things_.push_back(this);
    }
    ~TThing() override { std::erase(arena_.things_, this); }
    TKind Kind() const { return kind_; }
    int Id() const { return id_; }

    void Step(int lag) override { arena_.StepThing(*this, lag); }
    void HandleHit(TSprite& other, bool& stop) override { arena_.Hit(*this, static_cast<TThing&>(other), stop); }
    bool Touches(TSprite& other) override {
      arena_.log_.push_back("t" + std::to_string(id_) + ">" + std::to_string(static_cast<TThing&>(other).id_));
      return TImageSprite::Touches(other);
    }
    void Paint() override {
      arena_.log_.push_back("p" + std::to_string(id_));
      TImageSprite::Paint();
    }
    TRect GetBounds() const override {
      ++arena_.boundsCalls_;
      if (kind_ == TKind::Odd) return Bounds(static_cast<int>(OddX), 5, 30, 30);  // not its place
      return TImageSprite::GetBounds();
    }
    bool BoundsFollowPlace() const override { return kind_ != TKind::Odd; }

    double VX = 0, VY = 0, OddX = 0;
    int Age = 0;

   private:
    TArena& arena_;
    TKind kind_;
    int id_;
  };

  TArena(unsigned seed, bool indexed) : rng_(seed), churn_(seed % 3 == 0 ? 60 : 0) {
    presenter_.DesktopFormat = PixelFormat565;
    draw_ = std::make_unique<TDXDraw>(&form_, &presenter_);
    draw_->SetBounds(TRect{0, 0, 320, 240});
    images_ = std::make_unique<TDXImageList>(&form_);
    images_->SetDXDraw(draw_.get());
    engine_ = std::make_unique<TDXSpriteEngine>(&form_);
    engine_->SetDXDraw(draw_.get());
    draw_->StartDisplay();
    Root().UseSpatialIndex = indexed;
    wall_ = &AddPicture("wall", Shape(32, 32, 32, [](int x, int y) { return x > 2 && y > 1 && x < 30 && y < 31; }), 0);
    line_ = &AddPicture("line", Shape(16, 8, 8, [](int x, int y) { return (x % 8 - 4) * (x % 8 - 4) + (y - 4) * (y - 4) < 10; }), 8);
    gero_ = &AddPicture("gero", Shape(40, 38, 40, [](int x, int y) { return x > 4 && x < 36 && y > 6 + x / 8 && y < 34; }), 0);
    boom_ = &AddPicture("boom", Shape(333, 104, 111, [](int x, int y) { return (x % 111 + y) % 5 != 0; }), 111);

    for (int row = 0; row < 25; ++row)
      for (int col = 0; col < 30; ++col)
        if (Chance(15)) Make(TKind::Wall, *wall_, col * 32.0, row * 32.0).SetDepth(-1);
    for (int i = 0; i < 3000; ++i) {
      TThing& s = Make(TKind::Segment, *line_, Uniform(-20, 980) + Fraction(), Uniform(-20, 780) + Fraction());
      s.FramePos = Uniform(0, 1) * 0.7;
    }
    for (int i = 0; i < 4; ++i) MakeVehicle();
    // Parents with children: one that follows the first vehicle, one that stays where it
    // starts, in view.
    for (int p = 0; p < 2; ++p) {
      TThing& parent = Make(TKind::Parent, *wall_, FirstOf(TKind::Vehicle)->X - 60, FirstOf(TKind::Vehicle)->Y);
      parent.VX = p;  // 0: stays put
      for (int i = 0; i < 3; ++i) Make(TKind::Child, *line_, i * 50.0, 25, &parent);
    }
    Make(TKind::Odd, *line_, 0, 0);
    Make(TKind::Segment, *line_, 50, 50).Width = 0;  // no size: visited by every query
  }

  ~TArena() { engine_.reset(); }  // the sprites leave things_ as they go

  // One tick as the frame loop runs it, with the driver's meddling first. Answers the log of
  // hits and paint calls and the frame's hash.
  std::pair<std::vector<std::string>, std::uint64_t> Tick() {
    log_.clear();
    ++tick_;
    Meddle();
    engine_->MoveSprites(16);
    engine_->SweepSprites();
    TDirectDrawSurface& back = *draw_->BackSurface();
    back.FillSolid(0);
    // The view follows the first vehicle, now and then by a fraction of a pixel.
    if (TThing* v = FirstOf(TKind::Vehicle)) {
      Root().X = 160 - v->X + (tick_ % 3 == 0 ? 0.5 : 0);
      Root().Y = 120 - v->Y - (tick_ % 5 == 0 ? 0.25 : 0);
    }
    engine_->PaintSprites();
    std::uint64_t hash = 1469598103934665603ull;
    for (int y = 0; y < back.Height(); ++y) {
      const std::uint8_t* row = back.ScanLine(y);
      for (int i = 0; i < back.Width() * 2; ++i) hash = (hash ^ row[i]) * 1099511628211ull;
    }
    return {log_, hash};
  }

  long BoundsCalls() const { return boundsCalls_; }
  int Count() const { return static_cast<int>(things_.size()); }

 private:
  TSpriteEngine& Root() { return engine_->SpriteRoot(); }
  bool Chance(int percent) { return static_cast<int>(rng_() % 100) < percent; }
  double Uniform(int lo, int hi) { return lo + static_cast<double>(rng_() % static_cast<unsigned>(hi - lo)); }
  double Fraction() { return Chance(30) ? (rng_() % 4) * 0.25 : 0.0; }
  TThing& Any() { return *things_[rng_() % things_.size()]; }
  TThing* FirstOf(TKind kind) {
    for (TThing* t : things_)
      if (t->Kind() == kind && !t->Killed()) return t;
    return nullptr;
  }

  template <typename F>
  static TDIB Shape(int width, int height, int patternWidth, F solid) {
    TDIB dib;
    dib.SetSize(width, height, 24);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        dib.SetPixel(x, y, solid(x, y) ? 0x204080u + static_cast<std::uint32_t>((x / patternWidth) * 0x402010 + x + y) : 0u);
    return dib;
  }
  TPictureCollectionItem& AddPicture(const std::string& name, const TDIB& dib, int patternWidth) {
    TPictureCollectionItem& item = images_->Items().Add();
    item.SetName(name);
    item.PatternWidth = patternWidth;
    item.SetPicture(dib);
    item.BuildSurfaces();
    return item;
  }

  TThing& Make(TKind kind, TPictureCollectionItem& item, double x, double y, TSprite* parent = nullptr) {
    TThing& t = TSprite::Create<TThing>(parent != nullptr ? *parent : Root(), *this, kind);
    t.ImageItem = &item;
    t.X = x;
    t.Y = y;
    t.Width = item.EffectiveWidth();
    t.Height = item.EffectiveHeight();
    t.FrameCount = item.NumPatterns();
    t.FrameLoop = kind != TKind::Boom;
    t.FrameStep = kind == TKind::Boom ? 0.01 : 0.003;
    return t;
  }
  void MakeVehicle() {
    TThing& v = Make(TKind::Vehicle, *gero_, Uniform(0, 900), Uniform(0, 700));
    v.PixelTest = true;
    v.VX = Uniform(-8, 9);
    v.VY = Uniform(-8, 9) + Fraction();
  }

  void StepThing(TThing& t, int lag) {
    ++t.Age;
    switch (t.Kind()) {
      case TKind::Vehicle:
        t.TImageSprite::Step(lag);
        t.X += t.VX;
        t.Y += t.VY;
        if (t.X < -40 || t.X > 1000) t.VX = -t.VX;
        if (t.Y < -40 || t.Y > 800) t.VY = -t.VY;
        t.Turn += 3;
        if (t.Age % 3 == 0) Make(TKind::Segment, *line_, t.X - 2 * t.VX + 20, t.Y - 2 * t.VY + 20);  // trail, made in a step
        t.FindHits();
        break;
      case TKind::Boom:
        t.FramePos += t.FrameStep * lag;
        if (t.FramePos >= t.FrameCount) t.Kill();
        break;
      case TKind::Parent:  // keeps near the first vehicle, carrying its children along
        if (TThing* v = FirstOf(TKind::Vehicle); v != nullptr && t.VX != 0) {
          t.X = v->X - 70 + (t.Age % 40);
          t.Y = v->Y - 20;
        }
        t.TImageSprite::Step(lag);
        break;
      case TKind::Odd:
        t.OddX = (t.Age * 7) % 300;  // moves without telling anyone
        break;
      default:
        t.TImageSprite::Step(lag);
        if (Chance(1) && Chance(10)) t.SetDepth(static_cast<int>(rng_() % 3) - 1);
        break;
    }
  }

  void Hit(TThing& source, TThing& other, bool& stop) {
    log_.push_back("h" + std::to_string(source.Id()) + ">" + std::to_string(other.Id()));
    switch (rng_() % 12) {
      case 0: stop = true; break;
      case 1: {  // explode: made during the query, then the source goes
        TThing& b = Make(TKind::Boom, *boom_, source.X - 35.5, source.Y - 33);
        b.SetDepth(1);
        source.Kill();
        break;
      }
      case 2: Make(TKind::Segment, *line_, source.X + 4, source.Y + 4); break;  // right under the source
      case 3: other.X += Uniform(-30, 31); break;
      case 4: {  // a sprite later in the tree is moved onto the source
        TThing& t = Any();
        if (&t != &source && t.Kind() != TKind::Child) {
          t.X = source.X + Uniform(0, 30);
          t.Y = source.Y + Uniform(0, 30);
        }
        break;
      }
      case 5: other.SetDepth(other.Depth() + 1); break;
      case 6: Root().X = Root().X + Uniform(-60, 61) + 0.5; break;  // the view jumps mid-query
      case 7: other.Width = other.Width + 4; break;
      default: break;
    }
  }

  void Meddle() {
    if (Chance(5)) MakeVehicle();
    for (int i = 0; i < 3; ++i) {
      TThing& t = Any();
      if (t.Kind() == TKind::Child) continue;
      switch (rng_() % 4) {
        case 0: t.X = t.X + Uniform(-40, 41) + Fraction(); break;
        case 1: t.Y = -t.Y; break;  // negative places too
        case 2: if (Chance(30)) t.Kill(); break;
        default: t.SetDepth(static_cast<int>(rng_() % 4) - 1); break;
      }
    }
    // Some scenes change many depths: the index's paint-order table wears out and is renewed.
    for (int i = 0; i < churn_; ++i) {
      TThing& t = Any();
      t.SetDepth(t.Depth() == 0 ? static_cast<int>(rng_() % 3) - 1 : 0);
    }
  }

  TFormComponent form_{1};
  TTestDXDrawPresenter presenter_;
  std::unique_ptr<TDXDraw> draw_;
  std::unique_ptr<TDXImageList> images_;
  std::unique_ptr<TDXSpriteEngine> engine_;
  TPictureCollectionItem *wall_ = nullptr, *line_ = nullptr, *gero_ = nullptr, *boom_ = nullptr;
  std::mt19937 rng_;
  std::vector<TThing*> things_;  // live sprites in creation order
  std::vector<std::string> log_;
  int churn_;
  int nextId_ = 0;
  int tick_ = 0;
  mutable long boundsCalls_ = 0;
};

TEST(SpatialIndex, AgreesWithTheWholeWalkTickByTick) {
  for (unsigned seed : {1u, 2u, 3u}) {
    TArena indexed(seed, true), walked(seed, false);
    int hits = 0, paints = 0;
    for (int tick = 0; tick < 200; ++tick) {
      const auto [a, hashA] = indexed.Tick();
      const auto [b, hashB] = walked.Tick();
      ASSERT_EQ(a, b) << "seed " << seed << ", tick " << tick;
      ASSERT_EQ(hashA, hashB) << "seed " << seed << ", tick " << tick;
      for (const std::string& line : a) {
        hits += line[0] == 'h';
        paints += line[0] == 'p';
      }
    }
    EXPECT_GT(hits, 50) << seed;  // the scene did hit things...
    EXPECT_GT(paints, 10000) << seed;
    EXPECT_GT(indexed.Count(), 3000) << seed;
    // ...and the index did its work: far fewer rectangles asked for than by the walk.
    EXPECT_LT(indexed.BoundsCalls() * 4, walked.BoundsCalls()) << seed;
  }
}

}  // namespace
