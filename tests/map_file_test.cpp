// SPDX-License-Identifier: GPL-3.0-or-later
// map_file_test.cpp -- the map readers: size rule, line rules, both readings, errors, map list.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "game/maps/map_file.h"
#include "game/maps/map_list.h"
#include "platform/null/null_directory_lister.h"
#include "platform/qt/qt_directory_lister.h"

using namespace quellrun;
namespace fs = std::filesystem;

namespace {

struct TSizeCase {
  const char* line;
  std::int32_t expected;
};

class MapSizeTest : public ::testing::TestWithParam<TSizeCase> {};

// Each TSizeCase from the instantiation below runs this once, so a failure names the header line
// that ParseMapSize misread.
TEST_P(MapSizeTest, ReadsTheSizeRule) { EXPECT_EQ(ParseMapSize(GetParam().line), GetParam().expected); }

// The accepted forms are shown by example: leading spaces, decimal, "$" or "0x"/"0X" hex, a sign
// before either ("-$A" gives -10), and the int32 limits. A trailing space, a leading tab, any
// other text and anything outside int32 all give 32. The minimum is written -2147483647 - 1
// because the literal 2147483648 is not an int.
INSTANTIATE_TEST_SUITE_P(Cases, MapSizeTest,
                         ::testing::Values(TSizeCase{"10", 10}, TSizeCase{" 10", 10}, TSizeCase{"   7", 7},
                                           TSizeCase{"$0A", 10}, TSizeCase{"0x0a", 10}, TSizeCase{"0X1F", 31},
                                           TSizeCase{"-1", -1}, TSizeCase{"+5", 5}, TSizeCase{"-$A", -10},
                                           TSizeCase{"2147483647", 2147483647},
                                           TSizeCase{"-2147483648", -2147483647 - 1},
                                           // anything else gives 32
                                           TSizeCase{"10 ", 32}, TSizeCase{"10 maps", 32}, TSizeCase{"", 32},
                                           TSizeCase{"abc", 32}, TSizeCase{"$", 32}, TSizeCase{"0x", 32},
                                           TSizeCase{"-", 32}, TSizeCase{"1.5", 32}, TSizeCase{"$G1", 32},
                                           TSizeCase{"\t10", 32}, TSizeCase{"2147483648", 32},
                                           TSizeCase{"$FFFFFFFF", 32}, TSizeCase{"99999999999999999999", 32}));

// ReadLine is called until it returns false, so the vector holds exactly the lines the reader
// yields, in order.
std::vector<std::string> Lines(const std::string& bytes) {
  TMapTextReader reader = TMapTextReader::FromBytes(bytes);
  std::vector<std::string> lines;
  std::string line;
  while (reader.ReadLine(line)) lines.push_back(line);
  return lines;
}

TEST(MapText, LineEndsCarriageReturnsAndEndOfText) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Lines("a\nb\n"), (V{"a", "b"}));
  EXPECT_EQ(Lines("a\nb"), (V{"a", "b"}));               // the last line needs no LF
  EXPECT_EQ(Lines("a\r\nb\r\n"), (V{"a", "b"}));         // CR before LF is not part of the line
  // "\n\r\n" ends "ab" and then gives one empty line, because the CR sits right before an LF.
  EXPECT_EQ(Lines("a\rb\n\r\n"), (V{"ab", ""}));         // a CR anywhere else is dropped
  // The literal is split because "\x1ac" would be read as one hex escape, since 'c' is a hex
  // digit. The same holds for "\x1a" "a" below.
  EXPECT_EQ(Lines("a\nb\x1a" "c\nd\n"), (V{"a", "b"}));  // byte 26 ends the file
  EXPECT_EQ(Lines("\x1a" "a\n"), V{});
  EXPECT_EQ(Lines("\n\n"), (V{"", ""}));
  EXPECT_EQ(Lines(""), V{});
}

TEST(MapText, AnOverlongLineKeepsItsUsefulStartAndTheNextLineFollows) {
  // The row is exactly kMaxMapLineBytes long: one 'A', kMaxMapLineBytes - 2 spaces and one '#'.
  // The ten million '#' after it must be skipped up to the LF.
  const std::string row = "A" + std::string(kMaxMapLineBytes - 2, ' ') + "#";
  const std::vector<std::string> lines = Lines(row + std::string(10'000'000, '#') + "\nnext\n");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], row);  // the first kMaxMapLineBytes bytes, nothing more
  EXPECT_EQ(lines[1], "next");
}

// Each row is drawn as '.' for blank, 'A' for spawn and '#' for any other kind, with '/' closing
// the row.
std::string Picture(const TLobbyMap& map) {
  std::string rows;
  for (int y = 0; y < map.Height; ++y) {
    for (int x = 0; x < map.Width; ++x) {
      const TTileKind k = map.At(x, y);
      rows += k == TTileKind::Blank ? '.' : k == TTileKind::Spawn ? 'A' : '#';
    }
    rows += '/';
  }
  return rows;
}

TLobbyMap Lobby(const std::string& bytes) {
  TMapTextReader reader = TMapTextReader::FromBytes(bytes);
  return ReadLobbyMap(reader);
}

// Holds one ReadLevelMap callback as (column, row, number). The defaulted == lets whole vectors of
// calls be compared in order.
struct TWallAt {
  int column, row, number;
  bool operator==(const TWallAt&) const = default;
};

std::vector<TWallAt> Level(const std::string& bytes) {
  TMapTextReader reader = TMapTextReader::FromBytes(bytes);
  std::vector<TWallAt> walls;
  ReadLevelMap(reader, [&](std::int32_t c, std::int32_t r, int n) { walls.push_back({c, r, n}); });
  return walls;
}

TEST(LobbyReader, SmallSquareMap) {
  // Header numbers are last indices, so "2" and "2" give a 3 x 3 map.
  const TLobbyMap map = Lobby("2\n2\n###\n#A#\n###\n");
  EXPECT_EQ(Picture(map), "###/#A#/###/");
  EXPECT_EQ(map.Spawns, (std::vector<TSpawnPoint>{{1, 1}}));
}

TEST(LobbyReader, FirstNumberIsTheLastColumn) {
  // S1 = 40, S2 = 20: 21 rows of 41 characters; the rest of each line and further rows are ignored.
  std::string text = "40\n20\n";
  // Each line is 41 '!' then "AAAA". The markers sit past the last column 40 and the rows past row
  // 20 are never read, so no spawn is found.
  for (int r = 0; r < 30; ++r) text += std::string(41, '!') + "AAAA\n";
  const TLobbyMap map = Lobby(text);
  EXPECT_EQ(map.Width, 41);
  EXPECT_EQ(map.Height, 21);
  EXPECT_TRUE(map.Spawns.empty());
}

TEST(LobbyReader, CharacterClassesAndDefaults) {
  // No number in either header line: a 33 x 33 map. "B", TAB and lower case show as walls.
  const TLobbyMap map = Lobby("x\n\nB\tb A!\n");
  ASSERT_EQ(map.Width, 33);
  ASSERT_EQ(map.Height, 33);
  EXPECT_EQ(Picture(map).substr(0, 8), "###.A#..");
  EXPECT_EQ(map.Spawns, (std::vector<TSpawnPoint>{{4, 0}}));
}

TEST(LobbyReader, ShortAndMissingRowsReadAsBlank) {
  // A width of 4 and a height of 3. The row "#" pads to "#...", the empty row and the absent third
  // row read blank.
  EXPECT_EQ(Picture(Lobby("3\n2\n#\n\n")), "#.../..../..../");
  // CR is stripped from the header, so "1" gives 2 x 2. The absent second row reads "..".
  EXPECT_EQ(Picture(Lobby("1\n1\r\n#A\r\n")), "#A/../");
}

TEST(LobbyReader, SpawnPointsInReadingOrderAtMostEight) {
  const TLobbyMap map = Lobby("4\n2\nA A A\nAAAAA\n  A  \n");
  // Three markers on row 0 and five on row 1 fill the eight entries. The marker on row 2 at x = 2
  // is the ninth.
  EXPECT_EQ(map.Spawns, (std::vector<TSpawnPoint>{{0, 0}, {2, 0}, {4, 0}, {0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}));
  EXPECT_EQ(map.At(2, 2), TTileKind::Spawn);  // the ninth marker is drawn but takes no entry
}

TEST(LobbyReader, NegativeAndHugeSizes) {
  // -1 + 1 gives width 0, so there are no tiles and the "A" markers are never stored.
  const TLobbyMap empty = Lobby("-1\n5\nAAA\n");
  EXPECT_EQ(empty.Width, 0);
  EXPECT_TRUE(empty.Tiles.empty());
  EXPECT_TRUE(empty.Spawns.empty());
  // Widths or heights at the int32 limit raise EMapError instead of yielding a map. "$7FFFFFFF" is
  // 2147483647 as a height.
  EXPECT_THROW(Lobby("2147483646\n2\nA\n"), EMapError);
  EXPECT_THROW(Lobby("2\n$7FFFFFFF\nA\n"), EMapError);
  // Height "0" still yields one row; width 1023 gives 1024.
  EXPECT_EQ(Lobby("1023\n0\n").Width, 1024);
}

TEST(LevelReader, FirstNumberIsTheLastRow) {
  // Header 2 and 3: rows 0 to 2, characters 0 to 3. Spaces, "A" and letters place nothing;
  // the short third row places nothing past its end.
  const std::vector<TWallAt> walls = Level("2\n3\n#  A\n !! B\n@\n!!!!\n");
  // Header 2 bounds rows 0..2 and header 3 bounds columns 0..3. '#' (35) gives wall 3 at (0,0),
  // '!' gives wall 1 at columns 1 and 2 of row 1, and '@' gives 32 at (0,2). "B" is past column 3,
  // and the fourth line is past row 2.
  EXPECT_EQ(walls, (std::vector<TWallAt>{{0, 0, 3}, {1, 1, 1}, {2, 1, 1}, {0, 2, 32}}));
}

TEST(LevelReader, SwappedRolesOnANonSquareMap) {
  // S1 = 40, S2 = 20: the level builder reads 41 rows of 21 characters.
  std::string text = "40\n20\n";
  for (int r = 0; r < 50; ++r) text += std::string(30, '0') + "\n";
  const std::vector<TWallAt> walls = Level(text);
  // '0' is wall 16, so every cell places one. The last call is column 20, row 40.
  ASSERT_EQ(walls.size(), 41u * 21u);
  EXPECT_EQ(walls.back(), (TWallAt{20, 40, 16}));
}

TEST(LevelReader, WallNumbersAndDefaults) {
  // "!" (code 33) to "@" (code 64) are walls 1 to 32; the bytes either side and letters,
  // control characters and Cyrillic place nothing.
  const struct {
    int byte;
    int number;
  } cases[] = {{'!', 1},  {'"', 2},  {'0', 16}, {'9', 25}, {'?', 31}, {'@', 32}, {' ', 0},
               {'A', 0},  {'B', 0},  {'a', 0},  {'\t', 0}, {0x1A, 0}, {0x7F, 0}, {0xC0, 0}};
  // The table shows number = byte - 32 over '!'..'@' and 0 outside. The cast gives the byte as the
  // reader sees it.
  for (const auto& c : cases) EXPECT_EQ(WallNumber(static_cast<unsigned char>(c.byte)), c.number) << c.byte;
  // Unreadable headers: 33 rows of 33 characters; the header numbers of a huge map only
  // bound the loops, the file's own length bounds the work.
  std::string text = "?\n?\n";
  for (int r = 0; r < 40; ++r) text += std::string(40, '!') + "\n";
  // "?" gives 32, so 33 rows of 33 '!' are read from a text of 40 by 40.
  EXPECT_EQ(Level(text).size(), 33u * 33u);
  // Only the three '!' present are placed, though the headers allow 2^31 rows and columns.
  EXPECT_EQ(Level("2147483647\n2147483647\n!!\n!\n").size(), 3u);
}

TEST(BothReaders, AgreeOnASquareMapWithCrAndEndOfText) {
  // The lobby reader draws byte 1 as a wall, while the level reader places nothing for it. Byte 26
  // ends the text after the first '!' of row 2, leaving that row "#.." and a single wall 1 at
  // (0,2).
  const std::string text = "2\r\n2\r\n#\x01#\r\n#A#\r\n!\x1a!!\r\n";
  EXPECT_EQ(Picture(Lobby(text)), "###/#A#/#../");
  EXPECT_EQ(Level(text), (std::vector<TWallAt>{{0, 0, 3}, {2, 0, 3}, {0, 1, 3}, {2, 1, 3}, {0, 2, 1}}));
}

// Files on disk, in a fresh directory per test.
class MapFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // Naming by process id and test name keeps concurrent runs and tests apart. remove_all first
    // clears anything a crashed run left.
    root_ = fs::temp_directory_path() / ("quellrun_maps_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "maps");
  }
  // The error_code overloads keep teardown from throwing when the paths are gone. locked.map
  // regains its owner bits before the tree is removed.
  void TearDown() override {
    std::error_code ec;
    fs::permissions(root_ / "maps" / "locked.map", fs::perms::owner_all, ec);
    fs::remove_all(root_, ec);
  }
  std::string Write(const std::string& name, const std::string& bytes) {
    const fs::path p = root_ / "maps" / name;
    // Binary mode writes the bytes unchanged, so CR and byte 26 reach the reader as given.
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }
  fs::path root_;
};

// Returns the code of the EInOutError that ReadLobbyMapFile raised, or 0 when it returned without
// one.
int ErrorCodeOf(const std::string& path) {
  try {
    ReadLobbyMapFile(path);
  } catch (const EInOutError& e) {
    return e.ErrorCode();
  }
  return 0;
}

TEST_F(MapFiles, UnreadableFilesRaiseTheStandardErrors) {
  EXPECT_EQ(ErrorCodeOf((root_ / "maps" / "absent.map").string()), 2);
  EXPECT_EQ(ErrorCodeOf((root_ / "nomaps" / "a.map").string()), 3);  // missing directory
  fs::create_directory(root_ / "maps" / "folder.map");
  EXPECT_EQ(ErrorCodeOf((root_ / "maps" / "folder.map").string()), 5);  // a listed directory
  // A 300-byte name, longer than a single file name may be, gives code 206.
  EXPECT_EQ(ErrorCodeOf((root_ / "maps" / std::string(300, 'x')).string()), 206);
  if (::geteuid() != 0) {  // root reads every file whatever its mode
    const std::string locked = Write("locked.map", "2\n2\n");
    fs::permissions(locked, fs::perms::none);
    EXPECT_EQ(ErrorCodeOf(locked), 5);
  }
  EXPECT_THROW(ReadLevelMapFile((root_ / "maps" / "absent.map").string(), [](int, int, int) {}), EInOutError);
}

// Codes 2 to 5 have their own texts, and any other code reads "I/O error N". what() returns the
// same text as MessageFor.
TEST(InOutError, MessagesFromTheErrorNumber) {
  const std::map<int, std::string> expected = {{2, "File not found"},     {3, "Invalid filename"},
                                               {4, "Too many open files"}, {5, "File access denied"},
                                               {123, "I/O error 123"},     {30, "I/O error 30"}};
  for (const auto& [code, text] : expected) {
    EXPECT_EQ(EInOutError::MessageFor(code), text);
    EXPECT_STREQ(EInOutError(code).what(), text.c_str());
  }
  // The errno is mapped to the same codes: EMFILE to 4, EACCES to 5 and ENOTDIR to 3.
  EXPECT_EQ(EInOutError::CodeFromErrno(EMFILE, "x"), 4);
  EXPECT_EQ(EInOutError::CodeFromErrno(EACCES, "x"), 5);
  EXPECT_EQ(EInOutError::CodeFromErrno(ENOTDIR, "x"), 3);
}

TEST_F(MapFiles, ReadsAFileFromDisk) {
  const std::string path = Write("arena.map", "2\n2\n###\n#A#\n###\n");
  EXPECT_EQ(ReadLobbyMapFile(path).Spawns, (std::vector<TSpawnPoint>{{1, 1}}));
  int walls = 0;
  // The ring of eight '#' around the spawn each gives wall 3.
  ReadLevelMapFile(path, [&](int, int, int number) { walls += number == 3; });
  EXPECT_EQ(walls, 8);
}

TEST_F(MapFiles, ListsMapsInCaseInsensitiveOrderWithTheRandomEntryLast) {
  // Only names ending ".map" in any case are listed. That includes the hidden file and the
  // Cave.map directory, but not notes.txt or delta.mapx.
  for (const char* name : {"beta.map", "Alpha.map", "gamma.MAP", ".hidden.map", "notes.txt", "delta.mapx", "alpha.map"})
    Write(name, "1\n1\n");
  fs::create_directory(root_ / "maps" / "Cave.map");
  TQtDirectoryLister lister;
  const std::vector<std::string> names = lister.List((root_ / "maps").string(), kMapMask);
  EXPECT_EQ(names, (std::vector<std::string>{".hidden.map", "Alpha.map", "alpha.map", "beta.map", "Cave.map", "gamma.MAP"}));
  // A missing directory lists nothing instead of failing.
  EXPECT_TRUE(lister.List((root_ / "absent").string(), kMapMask).empty());
}

TEST(MapList, RandomEntryFollowsTheListedMaps) {
  TTestDirectoryLister lister;
  // With no maps, the list is just kRandomMapEntry.
  EXPECT_EQ(BuildMapList(lister), std::vector<std::string>{std::string(kRandomMapEntry)});
  lister.SetEntries("maps", {"a.map", "b.map"});
  EXPECT_EQ(BuildMapList(lister), (std::vector<std::string>{"a.map", "b.map", std::string(kRandomMapEntry)}));
  EXPECT_EQ(MapPath("a.map"), "maps/a.map");
}

TEST(MapList, AnInstalledProgramReadsItsInstalledMapsWhenTheWorkingDirectoryHasNone) {
  // The first argument true gives "maps". Otherwise the installed directory is used, falling back
  // to "maps" when that is empty.
  EXPECT_EQ(ChooseMapDirectory(true, "/usr/share/quellrun/maps"), "maps");
  EXPECT_EQ(ChooseMapDirectory(false, "/usr/share/quellrun/maps"), "/usr/share/quellrun/maps");
  EXPECT_EQ(ChooseMapDirectory(false, ""), "maps");

  // The lobby's list and the level's path follow the choice together.
  SetMapDirectory("/usr/share/quellrun/maps");
  TTestDirectoryLister lister;
  lister.SetEntries("maps", {"local.map"});
  lister.SetEntries("/usr/share/quellrun/maps", {"arena.map"});
  EXPECT_EQ(BuildMapList(lister), (std::vector<std::string>{"arena.map", std::string(kRandomMapEntry)}));
  EXPECT_EQ(MapPath("arena.map"), "/usr/share/quellrun/maps/arena.map");
  SetMapDirectory(std::string(kMapDirectory));
  EXPECT_EQ(MapPath("arena.map"), "maps/arena.map");
}

TEST(MapList, RandomPickNeverTakesTheRandomEntryWhileThereIsAMap) {
  // The fixed seed makes the counts repeatable. 4000 draws over two maps should land near 2000
  // each.
  std::mt19937 generator(12345);
  const TRandomBelow randomBelow = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(generator); };
  int counts[3] = {0, 0, 0};
  for (int i = 0; i < 4000; ++i) ++counts[PickRandomMapIndex(3, randomBelow)];
  EXPECT_EQ(counts[2], 0);
  EXPECT_NEAR(counts[0], 2000, 200);
  EXPECT_NEAR(counts[1], 2000, 200);
  // A list holding only the random entry returns 0 without calling randomBelow.
  EXPECT_EQ(PickRandomMapIndex(1, [](int) -> int { ADD_FAILURE() << "no draw for a lone random entry"; return 0; }), 0);
  int asked = 0;
  // For a list of 5, randomBelow is asked for 4, leaving the last index, the random entry, out of
  // reach.
  PickRandomMapIndex(5, [&](int n) { asked = n; return 0; });
  EXPECT_EQ(asked, 4);
}

}  // namespace
