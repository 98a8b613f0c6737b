// SPDX-License-Identifier: GPL-3.0-or-later
// map_list.cpp -- the lobby's list of map files with its random entry, and the random pick.
#include "game/maps/map_list.h"

namespace quellrun {

std::vector<std::string> BuildMapList(const TDirectoryLister& lister) {
  std::vector<std::string> entries = lister.List(MapDirectory(), kMapMask);
  entries.emplace_back(kRandomMapEntry);
  return entries;
}

int PickRandomMapIndex(int count, const TRandomBelow& randomBelow) {
  if (count <= 1) return 0;
  return randomBelow(count - 1);
}

}  // namespace quellrun
