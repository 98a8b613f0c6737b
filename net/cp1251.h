// SPDX-License-Identifier: GPL-3.0-or-later
// cp1251.h -- Windows-1251, the single-byte code page of lobby messages and map files,
// converted to and from UTF-8. Every conversion between wire text and widget text goes
// through these two functions.
#pragma once
#include <string>
#include <string_view>

namespace quellrun {

// Single-byte Windows-1251 text to UTF-8. The one unassigned byte (0x98) becomes U+FFFD.
std::string Cp1251ToUtf8(std::string_view bytes);
// UTF-8 text to Windows-1251. Characters the code page lacks, and malformed UTF-8,
// become "?".
std::string Utf8ToCp1251(std::string_view utf8);

}  // namespace quellrun
