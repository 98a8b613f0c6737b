// SPDX-License-Identifier: GPL-3.0-or-later
// embedded_assets.h -- the data files built into the program, looked up by their file name.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

namespace quellrun::assets {

// The bytes of the embedded file `name` (a path below assets/, e.g. "icons/colour0.png"),
// or an empty span when no such file was built in.
std::span<const std::uint8_t> Find(std::string_view name);

}  // namespace quellrun::assets
