// SPDX-License-Identifier: GPL-3.0-or-later
// map_file.cpp -- map text reading, the size rule, and the two readings of a map.
#include "game/maps/map_file.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <utility>

namespace quellrun {

namespace {

// NextByte checks for this byte on both sources, so it ends in-memory text as well as a file, and
// nothing after it is ever read.
constexpr int kEndOfText = 26;  // a byte 26 ends the file
constexpr unsigned char kSpawnMarker = 'A';
// WallNumber maps this range 33..64 onto 1..32 by subtracting 32.
constexpr unsigned char kFirstWall = 33;  // "!"
constexpr unsigned char kLastWall = 64;   // "@"

// Answers -1 for any byte that is not a hex digit, which ParseMapSize takes as a malformed line.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::int32_t ParseMapSize(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && line[i] == ' ') ++i;
  bool negative = false;
  // The sign comes before the base prefix, so " -$1F" reads as -31, while "$-1F" hits a non-digit
  // and gives 32.
  if (i < line.size() && (line[i] == '+' || line[i] == '-')) {
    negative = line[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < line.size() && line[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < line.size() && line[i] == '0' && (line[i + 1] == 'x' || line[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // This also catches a line holding only a sign or a prefix, such as "-" or "$".
  if (i == line.size()) return kDefaultMapSize;  // no digits at all
  // Accumulate in 64 bits and give up as soon as the value leaves 32-bit range.
  constexpr std::int64_t kLimit = static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1;
  std::int64_t value = 0;
  for (; i < line.size(); ++i) {
    const int digit = base == 16 ? HexValue(line[i]) : (line[i] >= '0' && line[i] <= '9' ? line[i] - '0' : -1);
    if (digit < 0) return kDefaultMapSize;
    value = value * base + digit;
    if (value > kLimit) return kDefaultMapSize;
  }
  if (negative) value = -value;
  // Only a positive value can fail here: "2147483648" passes the loop at exactly kLimit but is
  // refused now.
  if (value > std::numeric_limits<std::int32_t>::max()) return kDefaultMapSize;
  return static_cast<std::int32_t>(value);
}

// No range check is made, so tabs, digits and bytes above 127 all count as walls.
TTileKind ClassifyTile(unsigned char c) {
  if (c == ' ') return TTileKind::Blank;
  if (c == kSpawnMarker) return TTileKind::Spawn;
  return TTileKind::Wall;
}

// For example, '!' gives 1 and '@' gives 32, while 'A' (65) gives 0, so the spawn marker places no
// wall.
int WallNumber(unsigned char c) {
  if (c >= kFirstWall && c <= kLastWall) return c - 32;
  return 0;
}

TMapTextReader TMapTextReader::OpenFile(const std::string& path) {
  TMapTextReader reader;
  reader.path_ = path;
  // errno is cleared first so that CodeFromErrno sees the cause of this fopen alone.
  errno = 0;
  reader.file_.reset(std::fopen(path.c_str(), "rb"));
  if (!reader.file_) throw EInOutError(EInOutError::CodeFromErrno(errno, path));
  return reader;
}

TMapTextReader TMapTextReader::FromBytes(std::string bytes) {
  TMapTextReader reader;
  reader.bytes_ = std::move(bytes);
  return reader;
}

int TMapTextReader::NextByte() {
  // Once the end is seen, no more bytes are taken from either source, so a byte 26 in the middle
  // of a file really ends it.
  if (ended_) return -1;
  int c;
  if (file_) {
    errno = 0;
    c = std::getc(file_.get());
    if (c == EOF) {
      // ferror tells a failed read from a plain end of file; only the failure throws.
      if (std::ferror(file_.get())) throw EInOutError(EInOutError::CodeFromErrno(errno, path_));
      c = -1;
    }
  } else {
    // The cast keeps bytes of 128 and above positive, so they are not taken for the end marker -1.
    c = pos_ < bytes_.size() ? static_cast<unsigned char>(bytes_[pos_++]) : -1;
  }
  if (c == kEndOfText) c = -1;
  if (c < 0) ended_ = true;
  return c;
}

bool TMapTextReader::ReadLine(std::string& line) {
  line.clear();
  int c = NextByte();
  // False only when the text ends before the line starts; a last line without an LF still answers
  // true.
  if (c < 0) return false;
  // Bytes past the longest useful row are read and dropped, never stored: a file of one
  // enormous line costs no memory.
  for (; c >= 0 && c != '\n'; c = NextByte())
    if (c != '\r' && line.size() < static_cast<std::size_t>(kMaxMapLineBytes)) line.push_back(static_cast<char>(c));
  return true;
}

namespace {

// Reads the two header lines; a missing line counts as a line that is not a number.
std::pair<std::int32_t, std::int32_t> ReadSizes(TMapTextReader& reader) {
  std::string line;
  // The result is not checked: ReadLine empties the line first, so a missing header reads as ""
  // and gives 32.
  reader.ReadLine(line);
  const std::int32_t s1 = ParseMapSize(line);
  reader.ReadLine(line);
  const std::int32_t s2 = ParseMapSize(line);
  return {s1, s2};
}

// Count of indices 0..last, in 64 bits so that last = INT32_MAX cannot overflow.
std::int64_t CountUpTo(std::int32_t last) { return last < 0 ? 0 : static_cast<std::int64_t>(last) + 1; }

}  // namespace

TLobbyMap ReadLobbyMap(TMapTextReader& reader) {
  const auto [lastColumn, lastRow] = ReadSizes(reader);
  const std::int64_t width = CountUpTo(lastColumn);
  const std::int64_t height = CountUpTo(lastRow);
  // The check comes before the allocation below, so Tiles holds at most 1024 × 1024 entries; a
  // negative size gives a side of 0 and no tiles.
  if (width > kMaxPreviewSide || height > kMaxPreviewSide)
    throw EMapError("Map too large: " + std::to_string(width) + " x " + std::to_string(height) + " tiles");

  TLobbyMap map;
  map.Width = static_cast<std::int32_t>(width);
  map.Height = static_cast<std::int32_t>(height);
  map.Tiles.assign(static_cast<std::size_t>(width * height), TTileKind::Blank);
  std::string line;
  for (std::int32_t row = 0; row < map.Height; ++row) {
    if (!reader.ReadLine(line)) break;  // missing rows stay blank
    const std::size_t taken = std::min<std::size_t>(line.size(), static_cast<std::size_t>(map.Width));
    for (std::size_t column = 0; column < taken; ++column) {
      const TTileKind kind = ClassifyTile(static_cast<unsigned char>(line[column]));
      map.Tiles[static_cast<std::size_t>(row) * static_cast<std::size_t>(map.Width) + column] = kind;
      // Spawns past the cap still keep their Spawn kind in Tiles.
      if (kind == TTileKind::Spawn && map.Spawns.size() < kMaxSpawnPoints)
        map.Spawns.push_back({static_cast<std::int32_t>(column), row});
    }
  }
  return map;
}

TLobbyMap ReadLobbyMapFile(const std::string& path) {
  TMapTextReader reader = TMapTextReader::OpenFile(path);
  return ReadLobbyMap(reader);
}

void ReadLevelMap(TMapTextReader& reader, const TPlaceWall& placeWall) {
  // No size limit applies here, because nothing is allocated: a huge row count only loops until
  // the file ends, and ReadLine already cuts each row to kMaxMapLineBytes.
  const auto [lastRow, lastColumn] = ReadSizes(reader);
  const std::int64_t rows = CountUpTo(lastRow);
  const std::int64_t columns = CountUpTo(lastColumn);
  std::string line;
  for (std::int64_t row = 0; row < rows; ++row) {
    if (!reader.ReadLine(line)) break;  // rows beyond the end of the file place nothing
    const std::int64_t taken = std::min<std::int64_t>(static_cast<std::int64_t>(line.size()), columns);
    for (std::int64_t column = 0; column < taken; ++column) {
      const int number = WallNumber(static_cast<unsigned char>(line[static_cast<std::size_t>(column)]));
      if (number != 0) placeWall(static_cast<std::int32_t>(column), static_cast<std::int32_t>(row), number);
    }
  }
}

void ReadLevelMapFile(const std::string& path, const TPlaceWall& placeWall) {
  // The reader owns the FILE, so it is closed when this returns or when a read throws.
  TMapTextReader reader = TMapTextReader::OpenFile(path);
  ReadLevelMap(reader, placeWall);
}

}  // namespace quellrun
