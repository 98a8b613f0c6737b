// dx_sprite_test.cpp -- the sprite tree: depth order, passes, hit queries with the pixel
// test, sweeping, painting and frame animation, and the binding to the display.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/dx_draw.h"
#include "engine/dx_sprite.h"
#include "engine/image_list.h"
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

}  // namespace
