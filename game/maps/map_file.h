// SPDX-License-Identifier: GPL-3.0-or-later
// map_file.h -- map files: the text reader, the size rule, and the lobby's and the level builder's readings.
//
// A map is single-byte text. Lines end with LF; every CR is dropped; a byte 26 ends the
// file. Line 1 and line 2 hold the two size numbers S1 and S2, the lines after them the
// tile rows, top row first, one byte per tile. The two readers take S1 and S2 in opposite
// roles: the lobby reads S1 as the last column and S2 as the last row, the level builder
// S1 as the last row and S2 as the last column. Square maps read the same either way.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "game/maps/in_out_error.h"
#include "game/maps/map_facts.h"

namespace quellrun {

// The size number of a header line: optional leading blanks, an optional sign, then
// decimal digits, or hexadecimal digits after "$" or "0x". Anything else (trailing text,
// an empty or missing line, a value outside 32-bit signed range) gives 32.
std::int32_t ParseMapSize(std::string_view line);

inline constexpr std::int32_t kDefaultMapSize = 32;

// What one map byte is.
enum class TTileKind : std::uint8_t { Blank, Wall, Spawn };

// Blank for a space, Spawn for "A", Wall for every other byte (the lobby's view: control
// characters and letters other than "A" show as walls in the preview).
TTileKind ClassifyTile(unsigned char c);

// The wall picture number 1 to 32 of a byte ("!" is 1, "@" is 32), or 0 when the byte
// places no wall in the game.
int WallNumber(unsigned char c);

// Reads map text line by line from a file or from bytes in memory. Opening or reading a
// file that fails raises EInOutError.
class TMapTextReader {
 public:
  // Opens `path` for reading; throws EInOutError when it cannot.
  static TMapTextReader OpenFile(const std::string& path);
  // Reads from `bytes` (for tests and tools).
  static TMapTextReader FromBytes(std::string bytes);

  // The next line without its end, CRs dropped, cut to its first kMaxMapLineBytes bytes
  // (the rest of a longer line is skipped). False once the text has ended (at the end of
  // the file or at a byte 26); `line` is then empty. Throws EInOutError when a read fails.
  bool ReadLine(std::string& line);

 private:
  struct TFileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  TMapTextReader() = default;
  int NextByte();  // the next byte, or -1 at the end of the text

  std::unique_ptr<std::FILE, TFileCloser> file_;
  std::string path_;
  std::string bytes_;
  std::size_t pos_ = 0;
  bool ended_ = false;
};

// A map refused because its picture would be unreasonably large (a hostile or broken
// header such as a size of 2147483646). Nothing of the lobby state changes.
class EMapError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The largest number of columns or rows the lobby reader accepts for a preview.
inline constexpr std::int32_t kMaxPreviewSide = 1024;
// The longest line a reader keeps: the widest map either reading accepts.
inline constexpr std::int32_t kMaxMapLineBytes = kMaxPreviewSide;

// The lobby's reading of a map: one tile kind per preview pixel, and the spawn points.
struct TLobbyMap {
  std::int32_t Width = 0;   // S1 + 1 columns (0 when S1 < 0)
  std::int32_t Height = 0;  // S2 + 1 rows (0 when S2 < 0)
  std::vector<TTileKind> Tiles;     // Width * Height, row by row
  std::vector<TSpawnPoint> Spawns;  // at most kMaxSpawnPoints, in reading order

  TTileKind At(std::int32_t column, std::int32_t row) const {
    return Tiles[static_cast<std::size_t>(row) * static_cast<std::size_t>(Width) + static_cast<std::size_t>(column)];
  }
};

// The lobby reader: S1 = last column, S2 = last row. Rows shorter than the width and rows
// missing at the end of the file read as blanks. A spawn marker beyond the eighth shows
// in the picture but is not a spawn point. Throws EInOutError (unreadable file) or
// EMapError (a side larger than kMaxPreviewSide); either way nothing is returned.
TLobbyMap ReadLobbyMap(TMapTextReader& reader);
TLobbyMap ReadLobbyMapFile(const std::string& path);

// The level builder's reader: S1 = last row, S2 = last column. Calls `placeWall(column,
// row, number)` for every wall byte (number 1 to 32) in file order. Short rows, missing
// rows and every other byte place nothing. Throws EInOutError; walls placed before a
// failed read stay placed.
using TPlaceWall = std::function<void(std::int32_t column, std::int32_t row, int number)>;
void ReadLevelMap(TMapTextReader& reader, const TPlaceWall& placeWall);
void ReadLevelMapFile(const std::string& path, const TPlaceWall& placeWall);

}  // namespace quellrun
