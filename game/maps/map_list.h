// SPDX-License-Identifier: GPL-3.0-or-later
// map_list.h -- the lobby's list of map files with its random entry, and the random pick.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/directory_lister.h"
#include "game/maps/map_facts.h"

namespace quellrun {


// The entries of the map list: every "*.map" entry of MapDirectory() in the lister's order, then
// kRandomMapEntry.
std::vector<std::string> BuildMapList(const TDirectoryLister& lister);

// A uniform draw from 0 to n - 1 (n >= 1), the lobby's random generator.
using TRandomBelow = std::function<int(int n)>;

// The entry a pick of the random entry selects, for a list of `count` entries that ends
// with the random entry: uniformly one of the maps before it, never the random entry
// itself while there is a map; with no maps (count 1) the random entry, index 0.
int PickRandomMapIndex(int count, const TRandomBelow& randomBelow);

}  // namespace quellrun
