// SPDX-License-Identifier: GPL-3.0-or-later
// map_facts.cpp -- map names and paths.
#include "game/maps/map_facts.h"

namespace quellrun {

bool IsPlainMapFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\\') == std::string_view::npos;
}

namespace {
// A function-local static, set to kMapDirectory on first use; SetMapDirectory replaces its
// content, and references MapDirectory returned earlier then see the new value.
std::string& MapDirectoryValue() {
  static std::string directory(kMapDirectory);
  return directory;
}
}  // namespace

const std::string& MapDirectory() { return MapDirectoryValue(); }
void SetMapDirectory(std::string directory) { MapDirectoryValue() = std::move(directory); }

// (true, "x") and (false, "") both give "maps"; only (false, "x") gives "x".
std::string ChooseMapDirectory(bool workingDirectoryHasMaps, const std::string& installed) {
  if (workingDirectoryHasMaps || installed.empty()) return std::string(kMapDirectory);
  return installed;
}

// Follows SetMapDirectory, so once the folder is set to "x", the name "a.map" gives "x/a.map".
std::string MapPath(std::string_view name) {
  std::string path(MapDirectory());
  path += '/';
  path += name;
  return path;
}

}  // namespace quellrun
