// SPDX-License-Identifier: GPL-3.0-or-later
// game_window_test.cpp -- the game window's logic on the null platform: the frame loop's
// order, edge scrolling, skipped ticks, the display's start, the pace kept without a
// display, and activation.
#include "game/maps/map_file.h"
#include "game_window_fixture.h"

using namespace quellrun;
using namespace quellrun::testing;

namespace {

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
      // The 5:4 picture fills columns 285 to 1634 of the 16:9 screen: the bars beside it
      // and the picture's own edge columns are not the screen's edge.
      {{1, 540}, {0, 0}},
      {{100, 540}, {0, 0}},
      {{284, 540}, {0, 0}},
      {{285, 540}, {0, 0}},
      {{1634, 540}, {0, 0}},
      {{1918, 540}, {0, 0}},
      {{0, 540}, {16, 0}},       // the screen's first column, beside the bar
      {{1919, 540}, {-16, 0}},   // and its last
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

// ---- the level --------------------------------------------------------------------------------

struct TWallAt {
  std::string picture;
  double x, y;
  bool operator==(const TWallAt&) const = default;
};

// The walls under the root in creation order, and whether the vehicle comes after them.
std::vector<TWallAt> Walls(TGameWindow& w) {
  std::vector<TWallAt> walls;
  TSprite& root = w.DxSprite.SpriteRoot();
  for (int i = 0; i < root.ChildCount(); ++i)
    if (auto* wall = dynamic_cast<TWall*>(&root.ChildAt(i))) {
      EXPECT_EQ(wall->Depth(), -1);
      EXPECT_EQ(wall->Width, 32);
      EXPECT_EQ(wall->Height, 32);
      walls.push_back({wall->ImageItem->Name(), wall->X, wall->Y});
    }
  return walls;
}

TEST_F(GameWindowFixture, StartBuildsTheWallsInFileOrderThenTheVehicle) {
  // Rows: "#  A", " !! ", "@"; the header asks for rows 0..2 and characters 0..3.
  maps.Write("example.map", "2\n3\n#  A\n !! \n@\n");
  w.Shown();
  w.Start(5, 96, 224, "example.map");
  EXPECT_EQ(Walls(w), (std::vector<TWallAt>{{"3", 0, 0}, {"1", 32, 32}, {"1", 64, 32}, {"32", 0, 64}}));
  TSprite& root = w.DxSprite.SpriteRoot();
  ASSERT_EQ(root.ChildCount(), 5);
  auto* gero = dynamic_cast<TGero*>(&root.ChildAt(4));
  ASSERT_NE(gero, nullptr);
  EXPECT_EQ(w.LocalVehicle(), gero);
  EXPECT_EQ(gero->Colour, 5);
  EXPECT_EQ(gero->X, 96);
  EXPECT_EQ(gero->Y, 224);
  EXPECT_EQ(gero->Turn, 0);
  EXPECT_EQ(gero->Width, 40);
  EXPECT_EQ(gero->Height, 38);
  EXPECT_TRUE(gero->PixelTest);
  EXPECT_EQ(gero->Depth(), 0);
  EXPECT_EQ(gero->ImageItem->Name(), "Gero1");
  // Painted above every wall.
  EXPECT_EQ(root.PaintOrder().back(), static_cast<TSprite*>(gero));
}

TEST_F(GameWindowFixture, HeadersAndShortFilesBuildWhatTheRowsHold) {
  struct Case {
    const char* what;
    std::string map;
    std::size_t walls;
  };
  const std::string row40(40, '!');
  std::string fortyRows;
  for (int i = 0; i < 40; ++i) fortyRows += row40 + "\n";
  const Case cases[] = {
      {"headers that are not numbers: rows and characters 0..32", "x\n\n" + fortyRows, 33u * 33u},
      {"a first number larger than the file: the rows there are", "99\n3\n!!!!!!\n!!\n", 6},
      {"no map rows at all", "5\n5\n", 0},
      {"negative sizes: nothing", "-1\n-1\n!!!\n", 0},
  };
  for (const Case& c : cases) {
    TMapsFolder folder;
    folder.Write("m.map", c.map);
    TFormComponent form2{2};
    TGameWindow game(form2, TGameServices{presenter, input, clock, idle, activation, cursor});
    game.LoadStoredLayout(assets::Find);
    game.Start(0, 0, 0, "m.map");
    EXPECT_EQ(Walls(game).size(), c.walls) << c.what;
    EXPECT_NE(game.LocalVehicle(), nullptr) << c.what;
  }
}

TEST_F(GameWindowFixture, AMapThatCannotBeReadIsReportedAndLeavesNoVehicle) {
  w.Shown();
  EXPECT_THROW(w.Start(0, 64, 64, "absent.map"), EInOutError);
  EXPECT_EQ(w.LocalVehicle(), nullptr);
  EXPECT_EQ(w.DxSprite.SpriteRoot().ChildCount(), 0);
  // The frame loop runs on, with nothing to steer.
  Tick();
  EXPECT_EQ(presenter.Presents, 1);
}

TEST_F(GameWindowFixture, NamesOutsideTheMapsFolderAreRefusedUnopened) {
  // A map beside the maps folder, which a path could reach.
  std::ofstream(maps.Root() / "outside.map", std::ios::binary) << "0\n0\n!\n";
  maps.Write("inside.map", "0\n0\n!\n");
  for (const std::string& name : std::vector<std::string>{"../outside.map", "./inside.map", "sub/inside.map", "..", ".", "",
                                 "..\\outside.map", std::string("inside.map\0.map", 15)}) {
    try {
      w.Start(0, 0, 0, name);
      ADD_FAILURE() << "accepted: " << name;
    } catch (const EMapError& e) {
      EXPECT_NE(std::string(e.what()).find("refused"), std::string::npos) << name;
    }
    EXPECT_EQ(w.DxSprite.SpriteRoot().ChildCount(), 0) << name;
  }
  // Names with dots that stay inside are fine.
  maps.Write("..dots.map", "0\n0\n!\n");
  w.Start(0, 0, 0, "..dots.map");
  EXPECT_EQ(Walls(w).size(), 1u);
}

}  // namespace
