// game_window_test.cpp -- the game window's logic on the null platform: the frame loop's
// order, edge scrolling, skipped ticks, the display's start, the pace kept without a
// display, and activation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/embedded_assets.h"
#include "game/game_window.h"
#include "platform/null/null_app_events.h"
#include "platform/null/null_cursor.h"
#include "platform/null/null_input.h"
#include "platform/null/null_presenter.h"

using namespace quellrun;

namespace {

using Log = std::vector<std::string>;

struct TRecordingPresenter : TTestDXDrawPresenter {
  Log* log = nullptr;
  void WaitForVerticalBlank() override {
    TTestDXDrawPresenter::WaitForVerticalBlank();
    if (log) log->push_back("vblank");
  }
  void Present(const TDirectDrawSurface& back, const TRect& dest) override {
    TTestDXDrawPresenter::Present(back, dest);
    if (log) log->push_back("present");
  }
};

// The joystick is read first in every poll of the input.
struct TRecordingInput : TTestInputPlatform {
  Log* log = nullptr;
  bool ReadJoystick(std::uint32_t id, TJoystickReading& reading) override {
    if (log) log->push_back("poll");
    return TTestInputPlatform::ReadJoystick(id, reading);
  }
};

// A sprite that writes its step (with the lag count) and its paint (with where the root
// put it, and whether it paints on a cleared surface) to the log.
struct TRecordingSprite : TSprite {
  Log& log;
  TCustomDXDraw& draw;
  bool killInStep = false;
  TRecordingSprite(Log& l, TCustomDXDraw& d) : log(l), draw(d) {
    Width = 10;
    Height = 10;
    X = 100;
    Y = 100;
  }
  ~TRecordingSprite() override { log.push_back("freed"); }
  void Step(int lag) override {
    log.push_back("step " + std::to_string(lag));
    if (killInStep) Kill();
  }
  void Paint() override {
    const bool cleared = draw.BackSurface()->ReadPixel(0, 0) == 0;
    log.push_back("paint at " + std::to_string(static_cast<int>(AbsX())) + "," +
                  std::to_string(static_cast<int>(AbsY())) + (cleared ? " on black" : " on old frame"));
  }
};

struct GameWindowFixture : ::testing::Test {
  TFormComponent form{1};
  TRecordingPresenter presenter;
  TRecordingInput input;
  TTestClock clock;
  TTestIdleHook idle;
  TTestActivation activation{true};
  TTestCursor cursor;
  Log log;
  TGameWindow w{form, TGameServices{presenter, input, clock, idle, activation, cursor}};

  GameWindowFixture() {
    input.Foreground = 1;  // the game window has the keyboard
    clock.Set(1000);
    cursor.Position = TPoint{960, 540};
    w.LoadStoredLayout(assets::Find);
    w.Resized(TRect{0, 0, 1920, 1080});
  }
  // One idle pass of the application, 16 ms after the previous one.
  void Tick() {
    clock.Advance(16);
    idle.RunIdle();
  }
  void Record() {
    presenter.log = &log;
    input.log = &log;
    cursor.OnRead = [this] { log.push_back("cursor"); };
  }
};

TEST_F(GameWindowFixture, TheTimerTicksFromStartUpAndTheDisplayStartsOnceWhenShown) {
  EXPECT_TRUE(w.DXTimer1.Running());
  EXPECT_TRUE(w.DXTimer1.ActiveOnly());
  EXPECT_EQ(w.DXTimer1.Interval(), 0);
  EXPECT_TRUE(idle.Hooked());
  EXPECT_FALSE(w.DXDraw.Started());
  w.Shown();
  w.Shown();
  EXPECT_TRUE(w.DXDraw.Initialized());
  EXPECT_EQ(presenter.ModeRequests, (std::vector<TDisplayMode>{{1280, 1024, 16}}));
  EXPECT_TRUE(presenter.Level.FullScreen);
  // The window covers the 1920 x 1080 screen, but the game draws on the mode's 1280 x 1024.
  EXPECT_EQ(w.DXDraw.SurfaceWidth(), 1280);
  EXPECT_EQ(w.DXDraw.SurfaceHeight(), 1024);
  EXPECT_EQ(w.DxSprite.SpriteRoot().Target(), w.DXDraw.BackSurface());
  EXPECT_NE(w.Wall.Items().FindByName("1").PatternSurface(0), nullptr);  // pictures prepared
}

TEST_F(GameWindowFixture, OneTickRunsTheFrameLoopInOrder) {
  w.Shown();
  w.DXDraw.BackSurface()->FillSolid(0xFFFF);  // the previous frame
  TSprite::Create<TRecordingSprite>(w.DxSprite.SpriteRoot(), log, w.DXDraw);
  TSprite::Create<TRecordingSprite>(w.DxSprite.SpriteRoot(), log, w.DXDraw).killInStep = true;
  cursor.Position = TPoint{0, 540};  // on the left edge: the view moves 16 to the right
  Record();
  Tick();
  EXPECT_EQ(log, (Log{"poll", "step 16", "step 16", "freed", "cursor", "cursor", "cursor", "cursor",
                      "paint at 116,100 on black", "vblank", "present", "poll"}));
}

TEST_F(GameWindowFixture, EdgeScrollingMovesTheViewSixteenPixelsPerTick) {
  struct Case {
    TPoint cursor;
    TView perTick;
  };
  const Case cases[] = {
      {{0, 0}, {16, 16}},        // top left corner: the view grows
      {{1919, 1079}, {-16, -16}},  // bottom right: it shrinks
      {{1919, 0}, {-16, 16}},
      {{0, 1079}, {16, -16}},
      {{960, 540}, {0, 0}},      // elsewhere nothing
      {{960, 1078}, {0, 0}},     // one pixel from the edge is not the edge
      {{100, 540}, {16, 0}},     // in the black bar beside the picture: the picture's edge
  };
  w.Shown();
  for (const Case& c : cases) {
    w.View = TView{};
    cursor.Position = c.cursor;
    for (int i = 0; i < 3; ++i) Tick();
    EXPECT_EQ(w.View.X, 3 * c.perTick.X) << c.cursor.X << "," << c.cursor.Y;
    EXPECT_EQ(w.View.Y, 3 * c.perTick.Y) << c.cursor.X << "," << c.cursor.Y;
    EXPECT_EQ(w.DxSprite.SpriteRoot().X, w.View.X);
    EXPECT_EQ(w.DxSprite.SpriteRoot().Y, w.View.Y);
  }
  // A platform that cannot tell where the cursor is scrolls nothing.
  w.View = TView{};
  cursor.Position.reset();
  Tick();
  EXPECT_EQ(w.View.X, 0);
  EXPECT_EQ(w.View.Y, 0);
}

TEST_F(GameWindowFixture, TicksAreSkippedWholeWhileTheDisplayCannotDrawButKeepThePace) {
  auto& sprite = TSprite::Create<TRecordingSprite>(w.DxSprite.SpriteRoot(), log, w.DXDraw);
  sprite.X = -1000;  // off the screen: only its steps are logged
  Record();
  // Before the window is shown: nothing runs, but each tick waits for the next beat, so
  // the idle loop sleeps instead of spinning.
  Tick();
  Tick();
  EXPECT_EQ(log, (Log{"vblank", "vblank"}));
  w.Shown();
  log.clear();
  // Surfaces lost and not yet restorable: skipped again.
  w.DXDraw.DDraw()->SetRestoreRefused(true);
  w.DXDraw.DDraw()->LoseSurfaces();
  Tick();
  EXPECT_EQ(log, (Log{"vblank"}));
  // Restorable: the next tick restores them and runs, with the lag since the skipped tick.
  w.DXDraw.DDraw()->SetRestoreRefused(false);
  log.clear();
  Tick();
  EXPECT_EQ(log, (Log{"poll", "step 16", "cursor", "cursor", "cursor", "cursor", "vblank", "present", "poll"}));
}

TEST_F(GameWindowFixture, AFailedStartIsPassedOnOnceAndLeavesTheLoopIdle) {
  presenter.Modes.clear();  // no mode can be set
  try {
    w.Shown();
    ADD_FAILURE() << "no error";
  } catch (const EDXDrawError& e) {
    EXPECT_STREQ(e.what(), "Display mode cannot be changed (1280x1024 16bit)");
  }
  const std::size_t requests = presenter.ModeRequests.size();
  EXPECT_NO_THROW(w.Shown());  // not tried again
  EXPECT_EQ(presenter.ModeRequests.size(), requests);
  EXPECT_FALSE(w.DXDraw.Started());
  Tick();
  EXPECT_EQ(presenter.Presents, 0);
  EXPECT_EQ(presenter.VBlankWaits, 1);
}

TEST_F(GameWindowFixture, LosingTheForegroundFreezesTheFrameAndResumesWithASmallLag) {
  w.Shown();
  TSprite::Create<TRecordingSprite>(w.DxSprite.SpriteRoot(), log, w.DXDraw).X = -1000;
  Tick();
  activation.SetActive(false);
  EXPECT_FALSE(idle.Hooked());  // the application waits for events: no ticks, no spinning
  clock.Advance(5000);
  activation.SetActive(true);
  log.clear();
  Tick();
  EXPECT_EQ(log, Log{"step 16"});
}

}  // namespace
