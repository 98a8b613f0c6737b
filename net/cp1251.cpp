// SPDX-License-Identifier: GPL-3.0-or-later
// cp1251.cpp -- the Windows-1251 table and the two conversions.
#include "net/cp1251.h"

#include <array>
#include <cstdint>

namespace quellrun {

namespace {

// Unicode code points of bytes 0x80 to 0xBF; 0xC0 to 0xFF are U+0410 to U+044F in order.
constexpr std::array<char32_t, 64> kHigh = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

// Bytes below 0x80 map to the same code point, 0xC0 to 0xFF map in order onto U+0410 to U+044F
// (0xC1 gives 0x0411), and only 0x80 to 0xBF are looked up in kHigh at index b - 0x80.
char32_t Decode(std::uint8_t b) {
  if (b < 0x80) return b;
  if (b >= 0xC0) return 0x0410 + (b - 0xC0);
  return kHigh[b - 0x80];
}

// Returns the byte for code point c, or -1 when the code page has none. The 64-entry search skips
// U+FFFD, so the unassigned byte's placeholder never encodes back.
int Encode(char32_t c) {
  if (c < 0x80) return static_cast<int>(c);
  if (c >= 0x0410 && c <= 0x044F) return static_cast<int>(0xC0 + (c - 0x0410));
  for (std::size_t i = 0; i < kHigh.size(); ++i)
    if (kHigh[i] == c && c != 0xFFFD) return static_cast<int>(0x80 + i);
  return -1;
}

// Writes one to three bytes. Every value Decode returns is below 0x10000, so no four-byte form is
// needed here. For 0x0411: 0xC0 | 0x10 = 0xD0, then 0x80 | 0x11 = 0x91.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string Cp1251ToUtf8(std::string_view bytes) {
  std::string out;
  // Only a size hint: each input byte becomes one to three output bytes, and the string grows past
  // this if needed.
  out.reserve(bytes.size() * 2);
  for (char ch : bytes) AppendUtf8(out, Decode(static_cast<std::uint8_t>(ch)));
  return out;
}

std::string Utf8ToCp1251(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto b = static_cast<std::uint8_t>(utf8[i]);
    // The lead byte gives the sequence length. A stray continuation byte or a lead of 0xF8 or
    // above gives 0, which marks the sequence malformed.
    int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    // A sequence cut off by the end of the text also fails.
    bool ok = len > 0 && i + static_cast<std::size_t>(len) <= utf8.size();
    for (int k = 1; ok && k < len; ++k) {
      const auto cb = static_cast<std::uint8_t>(utf8[i + static_cast<std::size_t>(k)]);
      if ((cb & 0xC0) != 0x80) ok = false;
      c = (c << 6) | (cb & 0x3F);
    }
    // Only one byte is consumed on failure, so after a bad lead such as 0xD0 followed by 'A', one
    // '?' is written and 'A' is read as its own character.
    if (!ok) {
      out += '?';
      ++i;
      continue;
    }
    // Four-byte sequences decode above U+FFFF, where Encode finds no byte, so they become '?'.
    const int e = Encode(c);
    out += e < 0 ? '?' : static_cast<char>(e);
    i += static_cast<std::size_t>(len);
  }
  return out;
}

}  // namespace quellrun
