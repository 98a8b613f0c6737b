// SPDX-License-Identifier: GPL-3.0-or-later
// game_sprites_test.cpp -- the vehicle, its trail and its explosion, played through the game
// window's frame loop on the null platform with scripted keys and a gamepad.
#include <cmath>
#include <algorithm>
#include <numbers>

#include "engine/input/dx_input.h"
#include "game/arena/arena_world.h"
#include "game/maps/map_file.h"
#include "game_window_fixture.h"

using namespace quellrun;
using namespace quellrun::testing;

namespace {

// Every sprite of one class under the root, in creation order.
template <class T>
std::vector<T*> All(TGameWindow& w) {
  std::vector<T*> found;
  TSprite& root = w.DxSprite.SpriteRoot();
  for (int i = 0; i < root.ChildCount(); ++i)
    if (auto* s = dynamic_cast<T*>(&root.ChildAt(i))) found.push_back(s);
  return found;
}

struct PlayFixture : GameWindowFixture {
  PlayFixture() { presenter.HashFrames = false; }
  // Starts on a map of the given rows (header from their count) at (x, y).
  TGero& Play(const std::vector<std::string>& rows, double x, double y, int colour = 2) {
    std::string text = std::to_string(rows.size() - 1) + "\n" + std::to_string(rows.empty() ? 0 : rows[0].size() - 1) + "\n";
    for (const std::string& r : rows) text += r + "\n";
    maps.Write("play.map", text);
    w.Shown();
    w.Start(colour, 0, 0, "play.map");
    TGero& gero = *w.LocalVehicle();
    gero.X = x;
    gero.Y = y;
    return gero;
  }
  // Holds the keys (virtual-key codes) down, or lets them go.
  void Keys(const std::vector<std::uint8_t>& down) {
    input.ScanCodes.fill(0);
    input.KeyboardState.fill(0);
    for (std::uint8_t k : down) {
      input.SetKey(k, true);
      for (int scan = 0; scan < 256; ++scan)
        if (ScanCodeToKey[static_cast<std::size_t>(scan)] == k) input.SetScanCode(static_cast<std::uint8_t>(scan), true);
    }
  }
  void Ticks(int n, std::uint32_t ms = 16) {
    for (int i = 0; i < n; ++i) {
      clock.Advance(ms);
      idle.RunIdle();
    }
  }
};

TEST_F(PlayFixture, HeadingZeroMovesEightPixelsATickAndLaysTheTrailEveryThirdTick) {
  TGero& gero = Play({"    "}, 500, 300);
  for (int tick = 1; tick <= 9; ++tick) {
    const double before = gero.X;
    Ticks(1);
    EXPECT_EQ(gero.X, before + 8) << tick;
    EXPECT_NEAR(gero.Y, 300, 1e-12) << tick;
    // The view put the vehicle's corner, before the move, at the middle of the surface.
    EXPECT_EQ(w.View.X, 640 - static_cast<int>(before)) << tick;
    EXPECT_EQ(w.View.Y, 512 - 300) << tick;
    const std::vector<TLine*> trail = All<TLine>(w);
    ASSERT_EQ(trail.size(), static_cast<std::size_t>(tick / 3)) << tick;
    if (tick % 3 == 0) {
      TLine& line = *trail.back();
      EXPECT_EQ(line.X, gero.X - 20) << tick;
      EXPECT_NEAR(line.Y, gero.Y + 20, 1e-12) << tick;
      EXPECT_EQ(line.ImageItem->Name(), "Line2");
      EXPECT_EQ(line.Width, 8);
      EXPECT_EQ(line.Height, 8);
      EXPECT_EQ(line.FrameCount, 2);
      EXPECT_TRUE(line.FrameLoop);
      EXPECT_EQ(line.FrameStep, 0.003);
      EXPECT_EQ(line.Depth(), 0);
    }
  }
}

// The local vehicle and the arena's drawing of another player's vehicle move by one rule.
TEST_F(PlayFixture, TheLocalVehicleAndARemoteOneDrawnAheadMoveByTheSameStep) {
  TGero& gero = Play({"    "}, 500.25, 300.5);
  std::vector<TVehicleState> seen;
  TVehicleState rule{gero.X, gero.Y, gero.Turn, gero.TrailTick};
  const std::vector<std::uint8_t> held[] = {{vk::Right}, {vk::Right}, {vk::Left}, {}};
  for (int tick = 0; tick < 24; ++tick) {
    const std::vector<std::uint8_t>& keys = held[tick / 6];
    Keys(keys);
    Ticks(1);
    seen.push_back({gero.X, gero.Y, gero.Turn, gero.TrailTick});
    StepVehicle(rule, SteerOf(keys == std::vector<std::uint8_t>{vk::Left}, keys == std::vector<std::uint8_t>{vk::Right}));
    EXPECT_EQ(rule, seen.back()) << tick;
  }
  // Another player's machine draws the vehicle where its world replays the same steering.
  TArenaWorld world(std::make_shared<TWorldPictures>(TWorldPictures::From(w.Main, w.Wall)), {}, 0, 0);
  TRun remote;
  remote.Vehicle = TVehicleState{500.25, 300.5, 0, 0};
  for (int tick = 0; tick < 24; ++tick) {
    const std::vector<std::uint8_t>& keys = held[tick / 6];
    world.StepUnjudged(2, remote, SteerOf(keys == std::vector<std::uint8_t>{vk::Left}, keys == std::vector<std::uint8_t>{vk::Right}));
    EXPECT_EQ(remote.Vehicle, seen[static_cast<std::size_t>(tick)]) << tick;
  }
  EXPECT_EQ(world.Segments().size(), 8u);
}

TEST_F(PlayFixture, KeysAndTheGamepadTurnByThreeATick) {
  struct Case {
    const char* how;
    std::vector<std::uint8_t> keys;
    std::int32_t joystickX;  // raw axis value, 0 = centred
    std::int32_t turn;
  };
  const Case cases[] = {
      {"right arrow", {vk::Right}, 0, 192},   // clockwise through down and left: points up
      {"left arrow", {vk::Left}, 0, -192},    // low 8 bits 64: points down
      {"both arrows: straight on", {vk::Left, vk::Right}, 0, 0},
      {"L", {'L'}, 0, 192},
      {"H", {'H'}, 0, -192},
      {"keypad 6", {vk::Numpad0 + 6}, 0, 192},
      {"keypad 4", {vk::Numpad0 + 4}, 0, -192},
      {"gamepad right", {}, 30000, 192},
      {"gamepad left", {}, -30000, -192},
      {"gamepad inside its dead zone", {}, 12000, 0},
      {"no keys", {}, 0, 0},
  };
  for (const Case& c : cases) {
    TMapsFolder folder;
    folder.Write("open.map", "0\n0\n \n");
    TFormComponent form2{1};
    TGameWindow game(form2, TGameServices{presenter, input, clock, idle, activation, cursor});
    game.LoadStoredLayout(assets::Find);
    game.Resized(TRect{0, 0, 1280, 1024});
    input.Joysticks[0] = TJoystickReading{{c.joystickX, -32767, 32767}, {0, -32767, 32767}, {0, -32767, 32767}, 0};
    Keys(c.keys);
    game.Shown();
    game.Start(0, 1000, 1000, "open.map");
    TGero& gero = *game.LocalVehicle();
    const double y = gero.Y;
    Ticks(64);
    EXPECT_EQ(gero.Turn, c.turn) << c.how;
    if (c.turn == 0) {
      EXPECT_NEAR(gero.Y, y, 1e-9) << c.how;  // straight along heading 0
    }
  }
  input.Joysticks.clear();
}

TEST_F(PlayFixture, AHitMakesOneExplosionThatPlaysOnceAboveEverything) {
  // A wall cell at (96, 192); the vehicle reaches (100, 200) on its first move.
  TGero& gero = Play({"    ", "    ", "    ", "    ", "    ", "    ", "   !"}, 92, 200);
  gero.Turn = 0;
  Ticks(1);
  EXPECT_EQ(w.LocalVehicle(), nullptr);  // killed and freed in the same tick
  EXPECT_TRUE(All<TGero>(w).empty());
  const std::vector<TBoom*> booms = All<TBoom>(w);
  ASSERT_EQ(booms.size(), 1u);
  TBoom& boom = *booms[0];
  EXPECT_EQ(boom.X, 64.5);
  EXPECT_EQ(boom.Y, 167);
  EXPECT_EQ(boom.Width, 111);
  EXPECT_EQ(boom.Height, 104);
  EXPECT_EQ(boom.Depth(), 1);
  EXPECT_EQ(boom.FrameCount, 18);
  EXPECT_EQ(w.DxSprite.SpriteRoot().PaintOrder().back(), static_cast<TSprite*>(&boom));
  const TView view = w.View;
  // 1,800 ms of lag in steps of 100: 17 steps show frames 0..16 (plus the hit tick's 16 ms).
  for (int i = 0; i < 17; ++i) {
    Ticks(1, 100);
    ASSERT_EQ(All<TBoom>(w).size(), 1u) << i;
  }
  Ticks(1, 100);
  EXPECT_TRUE(All<TBoom>(w).empty());
  EXPECT_EQ(w.View.X, view.X);  // nothing follows anything any more
  EXPECT_EQ(w.View.Y, view.Y);
}

TEST_F(PlayFixture, AfterTheExplosionTheTrailStaysAndKeepsAnimating) {
  Play({std::string(40, ' '), std::string(40, ' '), std::string(30, ' ') + "!"}, 600, 48);
  Ticks(50);  // up to 400 pixels right: into the wall at (960, 64)
  ASSERT_EQ(w.LocalVehicle(), nullptr);
  const std::size_t segments = All<TLine>(w).size();
  EXPECT_GT(segments, 3u);
  TLine& line = *All<TLine>(w).front();
  std::vector<int> frames;
  for (int i = 0; i < 8; ++i) {
    Ticks(1, 200);
    frames.push_back(line.FrameIndex());
  }
  EXPECT_EQ(All<TLine>(w).size(), segments);  // no new segments
  EXPECT_NE(std::count(frames.begin(), frames.end(), 0), 0);
  EXPECT_NE(std::count(frames.begin(), frames.end(), 1), 0);
}

TEST_F(PlayFixture, DrivingOverCellsThatAreNotWallsNeverExplodes) {
  struct Case {
    const char* what;
    std::string cells;
  };
  const Case cases[] = {
      {"spawn markers", std::string(30, 'A')},
      {"spaces", std::string(30, ' ')},
      {"letters and what follows them", "BCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefgz{|}~"},
      {"control characters and high bytes", "\x01\x02\x09\x0b\x0c\x1b\x1f\x7f\x80\xc6\xe6\xff\x01\x02\x03\x04\x05\x06"},
  };
  for (const Case& c : cases) {
    TMapsFolder folder;
    folder.Write("open.map", "1\n" + std::to_string(c.cells.size() - 1) + "\n" + c.cells + "\n" + c.cells + "\n");
    TFormComponent form2{1};
    TGameWindow game(form2, TGameServices{presenter, input, clock, idle, activation, cursor});
    game.LoadStoredLayout(assets::Find);
    game.Shown();
    game.Start(0, 0, 10, "open.map");
    Ticks(static_cast<int>(c.cells.size() * 32 / 8));
    EXPECT_NE(game.LocalVehicle(), nullptr) << c.what;
    EXPECT_TRUE(All<TBoom>(game).empty()) << c.what;
  }
}

TEST_F(PlayFixture, TheViewCentresTheCornerRoundingHalvesToEven) {
  TGero& gero = Play({" "}, 0, 0);
  struct Case {
    double x;
    std::int32_t view;  // 640 - x, rounded
  };
  for (const Case& c : {Case{138.5, 502}, Case{139.5, 500}, Case{1000.5, -360}, Case{1001.5, -362},
                        Case{100.25, 540}, Case{100.75, 539}}) {
    gero.X = c.x;
    gero.Y = 0;
    Ticks(1);
    EXPECT_EQ(w.View.X, c.view) << c.x;
    EXPECT_EQ(w.View.Y, 512);
  }
}

TEST_F(PlayFixture, OtherSpritesAreHarmless) {
  TGero& gero = Play({std::string(20, ' ')}, 0, 0);
  // A solid picture that is neither a wall nor a trail, right in the vehicle's path.
  auto& other = TSprite::Create<TImageSprite>(w.DxSprite.SpriteRoot());
  other.ImageItem = &w.Main.Items().FindByName("Gero1");
  other.Width = 40;
  other.Height = 38;
  other.X = 60;
  other.Y = 0;
  Ticks(20);
  EXPECT_EQ(w.LocalVehicle(), &gero);
  EXPECT_TRUE(All<TBoom>(w).empty());
}

TEST_F(PlayFixture, AVehicleThatStartsOnAWallExplodesOnItsFirstTick) {
  Play({"@@@@"}, 0, 0);
  Ticks(1);
  EXPECT_EQ(w.LocalVehicle(), nullptr);
  EXPECT_EQ(All<TBoom>(w).size(), 1u);
}

// A few hundred ticks from a shipped map's spawn point with scripted keys; every tick the
// position is the one the rules give: 8 pixels along the heading, 3 units of turn per
// held key, a segment every third tick.
TEST_F(PlayFixture, ReplayFromTheFortressSpawnPointFollowsTheRules) {
  const std::string shipped = QUELLRUN_SOURCE_DIR "/maps/fortress.map";
  std::ifstream in(shipped, std::ios::binary);
  maps.Write("fortress.map", std::string(std::istreambuf_iterator<char>(in), {}));
  const TLobbyMap lobby = ReadLobbyMapFile(shipped);
  ASSERT_GE(lobby.Spawns.size(), 3u);
  const TSpawnPoint spawn = lobby.Spawns[2];  // column 15, row 15: open ground to the right
  ASSERT_EQ(spawn, (TSpawnPoint{15, 15}));
  w.Shown();
  w.Start(4, spawn.X * kTileSize, spawn.Y * kTileSize, "fortress.map");
  TGero& gero = *w.LocalVehicle();

  struct Leg {
    std::vector<std::uint8_t> keys;
    int ticks;
  };
  // Right, a U-turn up to the left, back left, a U-turn up to the right, right again.
  const Leg legs[] = {{{}, 30}, {{vk::Left}, 43}, {{}, 28}, {{vk::Right}, 43}, {{}, 60}};
  double x = spawn.X * kTileSize, y = spawn.Y * kTileSize;
  std::int32_t turn = 0;
  int tick = 0;
  for (const Leg& leg : legs) {
    Keys(leg.keys);
    for (int i = 0; i < leg.ticks; ++i, ++tick) {
      Ticks(1);
      ASSERT_EQ(w.LocalVehicle(), &gero) << "exploded at tick " << tick;
      if (!leg.keys.empty()) turn += leg.keys[0] == vk::Left ? -3 : 3;
      const double angle = 2 * std::numbers::pi * (((turn % 256) + 256) % 256) / 256;
      x += 8 * std::cos(angle);
      y += 8 * std::sin(angle);
      ASSERT_EQ(gero.Turn, turn) << tick;
      ASSERT_NEAR(gero.X, x, 1e-9) << tick;
      ASSERT_NEAR(gero.Y, y, 1e-9) << tick;
    }
  }
  EXPECT_EQ(tick, 204);
  EXPECT_EQ(All<TLine>(w).size(), 68u);
  EXPECT_TRUE(All<TBoom>(w).empty());
}

// Which pixels of a pattern are transparent: those equal to its surface's key.
std::vector<bool> TransparentPixels(const TPictureCollectionItem& item, std::int32_t pattern) {
  std::vector<bool> out;
  TDirectDrawSurface* s = item.PatternSurface(pattern);
  const TRect r = item.PatternRect(pattern);
  if (s == nullptr) return out;
  const TSurfaceLock lock(*s, r, TLockAccess::Read);
  if (!lock.Locked()) return out;
  const TLockDescription& d = lock.Description();
  for (std::int32_t y = 0; y < d.Height; ++y)
    for (std::int32_t x = 0; x < d.Width; ++x)
      out.push_back(GetRawPixel(d.Bits + static_cast<std::ptrdiff_t>(y) * d.Pitch, x, d.Format.BitCount) ==
                    d.ColorKey);
  return out;
}

TEST(ColourDepth, ThePicturesAreTransparentAndHitAlikeAtSixteenAndThirtyTwoBits) {
  // Game windows whose displays run at 16 and 32 bits per pixel.
  TShownGameWindow at16(TGameSettings{TDisplayMode{1280, 1024, 16}, std::nullopt});
  TShownGameWindow at32(TGameSettings{TDisplayMode{1280, 1024, 32}, std::nullopt});
  ASSERT_EQ(at32.w.DXDraw.BackSurface()->PixelFormat().BitCount, 32);
  for (auto list : {&TGameWindow::Main, &TGameWindow::Wall}) {
    const TPictureCollection& items16 = (at16.w.*list).Items();
    const TPictureCollection& items32 = (at32.w.*list).Items();
    ASSERT_EQ(items16.Count(), items32.Count());
    for (std::int32_t i = 0; i < items16.Count(); ++i)
      for (std::int32_t p = 0; p < items16[i].NumPatterns(); ++p)
        EXPECT_EQ(TransparentPixels(items16[i], p), TransparentPixels(items32[i], p))
            << items16[i].Name() << " pattern " << p;
  }

  // A vehicle at every place around a blue trail segment (both its patterns) and a wall
  // tile: it touches them in the same places at both depths.
  const auto hits = [](TGameWindow& w) {
    TSprite& root = w.DxSprite.SpriteRoot();
    const auto make = [&](const TPictureCollectionItem& picture, double x, double y) -> TImageSprite& {
      auto& s = TSprite::Create<TImageSprite>(root);
      s.ImageItem = const_cast<TPictureCollectionItem*>(&picture);
      s.Width = picture.EffectiveWidth();
      s.Height = picture.EffectiveHeight();
      s.X = x;
      s.Y = y;
      s.PixelTest = true;
      return s;
    };
    TImageSprite& line = make(w.Main.Items().FindByName("Line2"), 200, 200);
    TImageSprite& wall = make(w.Wall.Items().FindByName("5"), 400, 200);
    TImageSprite& gero = make(w.Main.Items().FindByName("Gero1"), 0, 0);
    std::vector<int> touched;
    for (int frame = 0; frame < 2; ++frame) {
      line.FramePos = frame;
      for (int dy = -45; dy <= 45; ++dy)
        for (int dx = -45; dx <= 45; ++dx)
          for (TImageSprite* other : {&line, &wall}) {
            gero.X = other->X + dx;
            gero.Y = other->Y + dy;
            touched.push_back(gero.Touches(*other) && other->Touches(gero));
          }
    }
    return touched;
  };
  const std::vector<int> touched16 = hits(at16.w), touched32 = hits(at32.w);
  EXPECT_EQ(touched16, touched32);
  EXPECT_GT(std::count(touched16.begin(), touched16.end(), 1), 100);
}

}  // namespace
