// SPDX-License-Identifier: GPL-3.0-or-later
// embedded_assets.cpp -- the table of embedded files; the bytes come from the assembler.
#include "assets/embedded_assets.h"

#include "assets/asset_table.inc"

namespace quellrun::assets {

std::span<const std::uint8_t> Find(std::string_view name) {
  if (name.empty()) return {};
  for (const auto& e : kTable)
    if (e.name == name) return {e.begin, static_cast<std::size_t>(e.end - e.begin)};
  return {};
}

}  // namespace quellrun::assets
