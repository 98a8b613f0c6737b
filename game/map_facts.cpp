// map_facts.cpp -- map names and paths.
#include "game/map_facts.h"

namespace quellrun {

// Both separators are refused, so a passing name joined by MapPath stays inside the maps folder:
// "a.map" gives "maps/a.map", while "../a.map" fails.
bool IsPlainMapFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\\') == std::string_view::npos;
}

std::string MapPath(std::string_view name) {
  std::string path(kMapDirectory);
  path += '/';
  path += name;
  return path;
}

}  // namespace quellrun
