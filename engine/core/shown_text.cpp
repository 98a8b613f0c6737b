// SPDX-License-Identifier: GPL-3.0-or-later
// shown_text.cpp -- UTF-8 decoding and the control-character rule.
#include "engine/core/shown_text.h"

#include <cstdint>

namespace quellrun {

// The lead byte's high bits give the length; a stray continuation byte (0x80-0xBF) or a byte 0xF8
// and up falls to the final else and yields 0.
std::size_t DecodeUtf8(std::string_view s, std::size_t i, char32_t& cp) {
  if (i >= s.size()) return 0;
  const auto b = [&](std::size_t k) { return static_cast<std::uint8_t>(s[i + k]); };
  const std::uint8_t c = b(0);
  std::size_t len;
  char32_t min;
  if (c < 0x80) {
    cp = c;
    return 1;
  } else if ((c & 0xE0) == 0xC0) {
    len = 2, cp = c & 0x1F, min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    len = 3, cp = c & 0x0F, min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    len = 4, cp = c & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text fails here rather than reading past it.
  if (i + len > s.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    if ((b(k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(k) & 0x3F);
  }
  // This rejects overlong forms, code points past U+10FFFF and surrogates. For example, C0 80
  // decodes to 0, which is below the minimum of 0x80.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

std::string ShownText(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t c = 0;
    const std::size_t len = DecodeUtf8(utf8, i, c);
    if (len == 0) {
      out += '?';
      ++i;
      continue;
    }
    if (IsControlCharacter(c))
      out += ' ';
    else
      out.append(utf8.substr(i, len));
    i += len;
  }
  return out;
}

bool HasControlCharacter(std::string_view utf8) {
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t c = 0;
    const std::size_t len = DecodeUtf8(utf8, i, c);
    // A malformed byte counts like a control character, so this is true exactly when ShownText
    // would change the text.
    if (len == 0 || IsControlCharacter(c)) return true;
    i += len;
  }
  return false;
}

}  // namespace quellrun
