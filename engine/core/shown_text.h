// SPDX-License-Identifier: GPL-3.0-or-later
// shown_text.h -- the one rule for showing text that came from the network or a file: on one
// line, with every character that breaks a line or steers the display made a space. UTF-8
// throughout.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace quellrun {

// True for the characters that break a line or steer the display: C0 and C1 controls, DEL,
// and the Unicode line and paragraph separators.
constexpr bool IsControlCharacter(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

// Decodes the UTF-8 character at `text[at]`: its length, or 0 when the bytes there are not a
// well-formed, shortest-form character; `c` receives the code point.
std::size_t DecodeUtf8(std::string_view text, std::size_t at, char32_t& c);

// The text as it may be shown: each control character a space, each byte that is not
// well-formed UTF-8 a "?".
std::string ShownText(std::string_view utf8);

// True when the text holds a control character or is not well-formed UTF-8.
bool HasControlCharacter(std::string_view utf8);

}  // namespace quellrun
