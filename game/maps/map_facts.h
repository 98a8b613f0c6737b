// SPDX-License-Identifier: GPL-3.0-or-later
// map_facts.h -- the facts about maps that the lobby and the level share: where map files
// live, what a map name may be, the tile size and the spawn table.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace quellrun {

// Map files are "<kMapDirectory>/*.map" under the working directory.
inline constexpr std::string_view kMapDirectory = "maps";
inline constexpr std::string_view kMapMask = "*.map";

// The folder the lobby lists maps from and the level reads them from: kMapDirectory under
// the working directory unless the program chose another at start (an installed program
// started from a desktop menu has no maps/ where it starts, and reads the installed ones).
// One value for the whole process, so the lobby and the level always agree.
const std::string& MapDirectory();
void SetMapDirectory(std::string directory);

// The folder to read maps from: kMapDirectory when the working directory holds one,
// otherwise `installed` (when that is not empty).
std::string ChooseMapDirectory(bool workingDirectoryHasMaps, const std::string& installed);

// The last entry of the map list, standing for a map drawn at random (UTF-8).
inline constexpr std::string_view kRandomMapEntry = "<Случайная карта>";

// A tile is kTileSize x kTileSize pixels; tile (column, row) covers the pixels from
// (kTileSize * column, kTileSize * row). Spawn points travel in tiles.
inline constexpr std::int32_t kTileSize = 32;

// A map offers at most kMaxSpawnPoints spawn points ("A" bytes in reading order). The
// lobby's spawn table holds them in entries 1 to kMaxSpawnPoints; entry 0 stands for "no
// entry taken" and holds (0, 0).
inline constexpr int kMaxSpawnPoints = 8;
inline constexpr int kSpawnTableSize = kMaxSpawnPoints + 1;

struct TSpawnPoint {
  std::int32_t X = 0;  // column, in tiles
  std::int32_t Y = 0;  // row, in tiles
  bool operator==(const TSpawnPoint&) const = default;
};

// True when `name` names a file directly inside the maps directory: not empty, not "." or
// "..", and without a path separator ("/" or "\"), so it can never reach outside it.
bool IsPlainMapFileName(std::string_view name);

// The path of a listed map: MapDirectory() + "/" + name.
std::string MapPath(std::string_view name);

}  // namespace quellrun
