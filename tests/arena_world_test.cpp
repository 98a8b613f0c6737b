// SPDX-License-Identifier: GPL-3.0-or-later
// arena_world_test.cpp -- the shared arena's world: its hit rule finds what the sprite
// engine's pixel test finds, its segment index what a walk over every segment finds, a
// trail's shape follows the ticks since it was laid, and a run is stepped by the rules.
#include <gtest/gtest.h>

#include <random>

#include "game/arena/arena_world.h"
#include "game_window_fixture.h"

using namespace quellrun;
using namespace quellrun::testing;

namespace {

// Creates an image sprite under root that shows one pattern of the picture, sized to the item's
// effective width and height and placed at x, y. PixelTest is switched on so that Touches compares
// drawn pixels and not only the rectangles.
TImageSprite& Make(TSprite& root, const TPictureCollectionItem& picture, int x, int y, int frame = 0) {
  auto& s = TSprite::Create<TImageSprite>(root);
  s.ImageItem = const_cast<TPictureCollectionItem*>(&picture);
  s.Width = picture.EffectiveWidth();
  s.Height = picture.EffectiveHeight();
  s.X = x;
  s.Y = y;
  s.FramePos = frame;
  s.PixelTest = true;
  return s;
}

// Builds the world's masks from the window's main and wall image lists, so the engine's sprites
// and the world's hit rule read the same pictures.
std::shared_ptr<const TWorldPictures> Pictures(TGameWindow& w) {
  return std::make_shared<TWorldPictures>(TWorldPictures::From(w.Main, w.Wall));
}

TEST(ArenaWorld, TheHitRuleFindsWhatThePixelTestFinds) {
  TShownGameWindow shown;
  TGameWindow& w = shown.w;
  const auto pictures = Pictures(w);
  TSpriteEngine& root = w.DxSprite.SpriteRoot();
  TImageSprite& gero = Make(root, w.Main.Items().FindByName(kVehiclePicture), 0, 0);
  // Both counts back the closing checks: the sweep must contain hits as well as misses, or the
  // agreement would prove nothing.
  int compared = 0, touching = 0;
  // Every colour's two trail patterns and a handful of walls, the vehicle at every offset
  // where the rectangles can meet.
  for (int colour = 0; colour < kPlayerCount; ++colour)
    for (int frame = 0; frame < 2; ++frame) {
      TImageSprite& line = Make(root, w.Main.Items().FindByName(TrailPicture(colour)), 300, 300, frame);
      // The vehicle is 40 by 38 and a trail pattern 8 by 8. At dx -42 the vehicle's right edge
      // ends at 298, short of the trail's left edge at 300. At dx 10 its left edge is at 310, past
      // the trail's end at 308. The offset range therefore starts and ends with misses on each
      // side.
      for (int dy = -40; dy <= 10; ++dy)
        for (int dx = -42; dx <= 10; ++dx) {
          gero.X = 300 + dx;
          gero.Y = 300 + dy;
          // The engine counts a hit only when both sprites report the touch.
          const bool engine = gero.Touches(line) && line.Touches(gero);
          const bool world = MasksMeet(pictures->Vehicle, TPoint{300 + dx, 300 + dy},
                                       pictures->Trail[static_cast<std::size_t>(colour)][static_cast<std::size_t>(frame)],
                                       TPoint{300, 300});
          ASSERT_EQ(world, engine) << "colour " << colour << " frame " << frame << " at " << dx << "," << dy;
          ++compared;
          touching += world;
        }
      // Removes this pattern's trail sprite from the root before the next pattern's sprite is
      // made.
      line.Kill();
      root.Sweep();
    }
  for (const int number : {1, 5, 12, 17, 25, 32}) {
    TImageSprite& wall = Make(root, w.Wall.Items().FindByName(std::to_string(number)), 600, 600);
    // Walls are 32 by 32, so the offsets again run from just clear on one side to just clear on
    // the other. The step of 2 cuts the number of positions per wall to a quarter.
    for (int dy = -40; dy <= 34; dy += 2)
      for (int dx = -42; dx <= 34; dx += 2) {
        gero.X = 600 + dx;
        gero.Y = 600 + dy;
        const bool engine = gero.Touches(wall) && wall.Touches(gero);
        const bool world = MasksMeet(pictures->Vehicle, TPoint{600 + dx, 600 + dy},
                                     pictures->Walls[static_cast<std::size_t>(number)], TPoint{600, 600});
        ASSERT_EQ(world, engine) << "wall " << number << " at " << dx << "," << dy;
        ++compared;
        touching += world;
      }
    wall.Kill();
    root.Sweep();
  }
  // More than a tenth of the positions must touch, and not all of them may.
  EXPECT_GT(touching, compared / 10);
  EXPECT_LT(touching, compared);
}

TEST(ArenaWorld, TheIndexFindsWhatAWalkOverEverySegmentFinds) {
  TShownGameWindow shown;
  const auto pictures = Pictures(shown.w);
  // A small walled map and six hundred segments, negative coordinates among them.
  std::vector<std::int32_t> walls(10 * 10, 0);
  // Fills the first row (indices 0 to 9) and the last row (90 to 99) of the 10 by 10 map with wall
  // 5.
  for (int i = 0; i < 10; ++i) walls[static_cast<std::size_t>(i)] = walls[static_cast<std::size_t>(90 + i)] = 5;
  TArenaWorld world(pictures, walls, 10, 10);
  std::mt19937 random(11);
  // Places run from -200 to 520, past both sides of the 320-pixel map, so negative coordinates and
  // positions off the map are both tested.
  std::uniform_real_distribution<double> place(-200, 520);
  for (int i = 0; i < 600; ++i)
    world.AddSegment(TSegment{static_cast<std::uint8_t>(i % kPlayerCount), static_cast<std::uint32_t>(i % 97), place(random), place(random)});
  // A brute-force reference. It truncates the position the way the world does, tests every wall
  // tile at its pixel origin, then tests every segment laid by the tick, using the trail pattern
  // its age selects.
  const auto walk = [&](double x, double y, std::uint32_t tick) {
    const TPoint at{TruncCoord(x), TruncCoord(y)};
    for (int row = 0; row < 10; ++row)
      for (int column = 0; column < 10; ++column)
        if (const int n = world.WallAt(column, row);
            n != 0 && MasksMeet(pictures->Vehicle, at, pictures->Walls[static_cast<std::size_t>(n)], TPoint{column * 32, row * 32}))
          return true;
    for (const TSegment& s : world.Segments())
      if (s.Tick <= tick && MasksMeet(pictures->Vehicle, at,
                                      pictures->Trail[s.Owner][static_cast<std::size_t>(TArenaWorld::TrailPattern(s.Tick, tick))],
                                      TPoint{TruncCoord(s.X), TruncCoord(s.Y)}))
        return true;
    return false;
  };
  int hits = 0;
  for (int i = 0; i < 4000; ++i) {
    const double x = place(random), y = place(random);
    const auto tick = static_cast<std::uint32_t>(i % 130);
    const bool indexed = world.Hits(x, y, tick);
    ASSERT_EQ(indexed, walk(x, y, tick)) << x << "," << y << " at tick " << tick;
    hits += indexed;
  }
  // Hits must lie between 10% and 90% of the 4000 queries, so both answers occur.
  EXPECT_GT(hits, 400);
  EXPECT_LT(hits, 3600);
}

TEST(ArenaWorld, ATrailsShapeFollowsTheTicksSinceItWasLaid) {
  // The first argument is the tick the segment was laid, the second the current tick. An age of 0
  // or 19 ticks gives pattern 0, an age of 20 gives 1, and an age of 40 gives 0 again.
  EXPECT_EQ(TArenaWorld::TrailPattern(7, 7), 0);
  EXPECT_EQ(TArenaWorld::TrailPattern(7, 26), 0);
  EXPECT_EQ(TArenaWorld::TrailPattern(7, 27), 1);
  EXPECT_EQ(TArenaWorld::TrailPattern(7, 47), 0);
  // The two patterns differ, so a vehicle can pass where one shape lies and not the other.
  TShownGameWindow shown;
  const auto pictures = Pictures(shown.w);
  EXPECT_NE(pictures->Trail[2][0].Rows, pictures->Trail[2][1].Rows);
}

TEST(ArenaWorld, ARunStepsByTheRulesAndEndsOnAWall) {
  TShownGameWindow shown;
  const auto pictures = Pictures(shown.w);
  std::vector<std::int32_t> walls(20 * 3, 0);
  // The index 20 + 15 is row 1, column 15 of the 20-column map.
  walls[static_cast<std::size_t>(20 + 15)] = 5;  // tile (15, 1): x 480 to 511
  TArenaWorld world(pictures, walls, 20, 3);
  TRun run;
  run.Vehicle = TVehicleState{64, 32, 0, 0};
  // A copy of the vehicle, stepped only by StepVehicle, serves as the reference the world's run
  // must match after every tick.
  TVehicleState rule = run.Vehicle;
  int laid = 0;
  std::uint32_t exploded = 0;
  for (std::uint32_t tick = 1; tick <= 60 && exploded == 0; ++tick) {
    laid += StepVehicle(rule, TSteer::Straight).Laid;
    // Player 3 is stepped, and every segment counts as deadly. The tick of the first explosion is
    // recorded, which also ends the loop.
    if (world.Step(3, run, TSteer::Straight, [](const TSegment&) { return true; })) exploded = tick;
    EXPECT_EQ(run.Vehicle, rule) << tick;
  }
  // Each segment StepVehicle reports as laid must appear in the world, and no others.
  EXPECT_EQ(static_cast<int>(world.Segments().size()), laid);
  for (const TSegment& s : world.Segments()) {
    EXPECT_EQ(s.Owner, 3);
    EXPECT_EQ(s.Tick % kTicksPerSegment, 0u);
  }
  // The vehicle's 40 pixels reach the wall's first solid column in the tick it passes 440.
  ASSERT_GT(exploded, 0u);
  EXPECT_EQ(run.Fate, (TFate{TFateKind::Exploded, exploded}));
  EXPECT_GT(run.Vehicle.X + 40, 480);
  // Here X − 8 stands for the position one tick earlier. The right edge must have been at most at
  // 481 then, so the explosion happens in the first tick the edge crosses into the tile.
  EXPECT_LE(run.Vehicle.X - 8 + 40, 480 + 1);
  // Drops owner 3's segments laid after tick 30. Exactly ten of the earlier ones must remain.
  world.RemoveSegmentsAfter(3, 30);
  for (const TSegment& s : world.Segments()) EXPECT_LE(s.Tick, 30u);
  EXPECT_EQ(world.Segments().size(), 10u);
}

}  // namespace
