// SPDX-License-Identifier: GPL-3.0-or-later
// wire_text.h -- lobby text between UTF-8 and the wire's Windows-1251 bytes, and wire text as
// it may be shown (the rule of engine/core/shown_text.h).
#pragma once
#include <string>
#include <string_view>

#include "engine/core/shown_text.h"
#include "net/cp1251.h"

namespace quellrun {

inline std::string FromWire(std::string_view bytes) { return Cp1251ToUtf8(bytes); }
inline std::string ToWire(std::string_view utf8) { return Utf8ToCp1251(utf8); }
// Wire bytes from outside, decoded and made safe to show.
inline std::string ShownWireText(std::string_view bytes) { return ShownText(FromWire(bytes)); }

}  // namespace quellrun
