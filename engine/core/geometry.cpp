// SPDX-License-Identifier: GPL-3.0-or-later
// geometry.cpp -- resolving system colours to red, green and blue.
#include "engine/core/geometry.h"

#include <array>

namespace quellrun {

namespace {
// Classic desktop defaults of the 25 system colours, by index (as colour values).
constexpr std::array<TColor, 25> kSystemColors = {
    MakeColor(192, 192, 192),  // scroll bar
    MakeColor(0, 128, 128),    // background
    MakeColor(0, 0, 128),      // active caption
    MakeColor(128, 128, 128),  // inactive caption
    MakeColor(192, 192, 192),  // menu
    MakeColor(255, 255, 255),  // window
    MakeColor(0, 0, 0),        // window frame
    MakeColor(0, 0, 0),        // menu text
    MakeColor(0, 0, 0),        // window text
    MakeColor(255, 255, 255),  // caption text
    MakeColor(192, 192, 192),  // active border
    MakeColor(192, 192, 192),  // inactive border
    MakeColor(128, 128, 128),  // application workspace
    MakeColor(0, 0, 128),      // highlight
    MakeColor(255, 255, 255),  // highlight text
    MakeColor(192, 192, 192),  // button face
    MakeColor(128, 128, 128),  // button shadow
    MakeColor(128, 128, 128),  // grey text
    MakeColor(0, 0, 0),        // button text
    MakeColor(192, 192, 192),  // inactive caption text
    MakeColor(255, 255, 255),  // button highlight
    MakeColor(0, 0, 0),        // 3-D dark shadow
    MakeColor(223, 223, 223),  // 3-D light
    MakeColor(0, 0, 0),        // tooltip text
    MakeColor(255, 255, 225),  // tooltip background
};
}  // namespace

TColor ResolveSystemColor(TColor color) {
  if (color < 0) {
    const uint32_t index = static_cast<uint32_t>(color) & 0xFF;
    return index < kSystemColors.size() ? kSystemColors[index] : 0;
  }
  return static_cast<TColor>(static_cast<uint32_t>(color) & 0xFFFFFF);
}

}  // namespace quellrun
