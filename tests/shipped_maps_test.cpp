// SPDX-License-Identifier: GPL-3.0-or-later
// shipped_maps_test.cpp -- the maps in maps/: playable spawn points, joined walls, layouts reproduce them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/maps/map_file.h"
#include "game/maps/map_list.h"
#include "tools/common/wall_joins.h"
#include "platform/qt/qt_directory_lister.h"

using namespace quellrun;
namespace fs = std::filesystem;

namespace {

const fs::path kSource = QUELLRUN_SOURCE_DIR;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> ShippedMaps() {
  TQtDirectoryLister lister;
  return lister.List((kSource / "maps").string(), kMapMask);
}

// The level as the game builds it: wall number by (column, row).
std::map<std::pair<int, int>, int> GameWalls(const std::string& name) {
  std::map<std::pair<int, int>, int> walls;
  ReadLevelMapFile((kSource / "maps" / name).string(), [&](int c, int r, int n) { walls[{c, r}] = n; });
  return walls;
}

TEST(WallJoins, EveryCombinationHasItsOwnPicture) {
  std::set<int> numbers;
  for (int mask = 0; mask < 16; ++mask) {
    const TWallJoins joins{(mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0, (mask & 8) != 0};
    const int brick = JoinedWallNumber(TWallFamily::Brick, joins);
    EXPECT_EQ(JoinedWallNumber(TWallFamily::Stone, joins), brick + 16);
    EXPECT_EQ(JoinsOfWall(brick), joins);
    numbers.insert(brick);
  }
  EXPECT_EQ(numbers.size(), 16u);
  EXPECT_EQ(JoinsOfWall(8), TWallJoins{});                       // closed on all four sides
  EXPECT_EQ(JoinsOfWall(3), (TWallJoins{false, false, true, true}));  // a horizontal run
  EXPECT_EQ(JoinsOfWall(21), (TWallJoins{true, true, false, false}));  // a vertical stone run
}

TEST(WallJoins, LayoutBecomesMapText) {
  // Joins follow neighbours of the same family only: the brick above the stone row
  // closes its bottom side.
  EXPECT_EQ(MapFromLayout("###\n#A.\nOO#\n"), "2\n2\n&#$\n)A \n24(\n");
  EXPECT_EQ(MapFromLayout("size 4 1\n#\n"), "4\n1\n(\n");
  EXPECT_THROW(MapFromLayout("#x#\n"), std::invalid_argument);
}

TEST(ShippedMaps, AtLeastSixOfDifferentSizesOneNotSquare) {
  const std::vector<std::string> names = ShippedMaps();
  ASSERT_GE(names.size(), 6u);
  std::set<std::pair<int, int>> sizes;
  bool notSquare = false;
  for (const std::string& name : names) {
    const TLobbyMap map = ReadLobbyMapFile((kSource / "maps" / name).string());
    sizes.insert({map.Width, map.Height});
    notSquare |= map.Width != map.Height;
  }
  EXPECT_GE(sizes.size(), 5u);
  EXPECT_TRUE(notSquare);
}

TEST(ShippedMaps, SpawnPointsHaveRoomToDriveRight) {
  for (const std::string& name : ShippedMaps()) {
    SCOPED_TRACE(name);
    const TLobbyMap map = ReadLobbyMapFile((kSource / "maps" / name).string());
    int markers = 0;
    for (TTileKind k : map.Tiles) markers += k == TTileKind::Spawn;
    EXPECT_GE(map.Spawns.size(), 2u);
    EXPECT_EQ(markers, static_cast<int>(map.Spawns.size()));  // no marker beyond the eighth
    const auto walls = GameWalls(name);
    for (const TSpawnPoint& s : map.Spawns) {
      // The vehicle (40 x 38 pixels) covers two columns and two rows from its tile and
      // heads right: nine columns of two rows must be free of walls in the game's level,
      // and it must start inside walls on every side.
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 9; ++dx) EXPECT_FALSE(walls.count({s.X + dx, s.Y + dy})) << s.X << "," << s.Y;
      bool left = false, right = false, up = false, down = false;
      for (const auto& [at, n] : walls) {
        left |= at.second == s.Y && at.first < s.X;
        right |= at.second == s.Y && at.first > s.X;
        up |= at.first == s.X && at.second < s.Y;
        down |= at.first == s.X && at.second > s.Y;
      }
      EXPECT_TRUE(left && right && up && down) << s.X << "," << s.Y;
    }
  }
}

TEST(ShippedMaps, WallsJoinTheirNeighboursOfTheSameFamily) {
  bool brick = false, stone = false;
  for (const std::string& name : ShippedMaps()) {
    SCOPED_TRACE(name);
    const auto walls = GameWalls(name);
    auto family = [&](int c, int r) {
      const auto it = walls.find({c, r});
      return it == walls.end() ? 0 : (it->second <= 16 ? 1 : 2);
    };
    for (const auto& [at, n] : walls) {
      const auto [c, r] = at;
      const int f = family(c, r);
      brick |= f == 1;
      stone |= f == 2;
      const TWallJoins expected{family(c, r - 1) == f, family(c, r + 1) == f, family(c - 1, r) == f, family(c + 1, r) == f};
      EXPECT_EQ(JoinsOfWall(n), expected) << "wall " << n << " at " << c << "," << r;
    }
  }
  EXPECT_TRUE(brick);
  EXPECT_TRUE(stone);
}

TEST(ShippedMaps, RegeneratedFromTheirLayouts) {
  for (const auto& entry : fs::directory_iterator(kSource / "tools" / "mapjoin" / "layouts")) {
    SCOPED_TRACE(entry.path().filename().string());
    const fs::path map = kSource / "maps" / (entry.path().stem().string() + ".map");
    ASSERT_TRUE(fs::exists(map));
    EXPECT_EQ(MapFromLayout(ReadAll(entry.path())), ReadAll(map));
  }
}

}  // namespace
