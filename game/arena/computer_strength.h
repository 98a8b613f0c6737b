// SPDX-License-Identifier: GPL-3.0-or-later
// computer_strength.h -- how strong a computer opponent plays, and the names the lobby
// gives the three strengths.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace quellrun {

enum class TStrength : std::uint8_t { Weak = 0, Medium = 1, Strong = 2 };
inline constexpr std::array<std::string_view, 3> kStrengthNames = {"Слабый", "Средний", "Сильный"};

}  // namespace quellrun
