// SPDX-License-Identifier: GPL-3.0-or-later
// cp1251_test.cpp -- the code-page table against the C library's iconv.
#include <iconv.h>

#include <gtest/gtest.h>

#include <string>

#include "net/cp1251.h"

using namespace quellrun;

namespace {

std::string IconvDecode(const std::string& in) {
  iconv_t cd = ::iconv_open("UTF-8", "CP1251");
  std::string src = in, out(16, '\0');
  char* ip = src.data();
  char* op = out.data();
  size_t il = src.size(), ol = out.size();
  size_t r = ::iconv(cd, &ip, &il, &op, &ol);
  ::iconv_close(cd);
  if (r == static_cast<size_t>(-1)) return "<none>";
  // After the call, ol holds the unused room left in the buffer, so the output is cut to exactly
  // the bytes written.
  out.resize(out.size() - ol);
  return out;
}

TEST(Cp1251, EveryByteMatchesIconvAndRoundTrips) {
  // Byte 0 is skipped. Every other byte is decoded by both converters and, when it maps, must come
  // back as the same single byte from UTF-8.
  for (int b = 1; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    const std::string expected = IconvDecode(one);
    if (expected == "<none>") {  // 0x98 is unassigned
      EXPECT_EQ(Cp1251ToUtf8(one), "\xEF\xBF\xBD") << b;
      continue;
    }
    EXPECT_EQ(Cp1251ToUtf8(one), expected) << b;
    EXPECT_EQ(Utf8ToCp1251(expected), one) << b;
  }
}

TEST(Cp1251, CyrillicNameTravelsAsSingleBytes) {
  const std::string name = "Сервер Ёж";
  const std::string wire = Utf8ToCp1251(name);
  // Each of the nine characters, Cyrillic letters and the space alike, becomes one byte on the
  // wire.
  EXPECT_EQ(wire.size(), 9u);
  EXPECT_EQ(Cp1251ToUtf8(wire), name);
}

// Every unmappable or malformed sequence becomes exactly one question mark, whatever its length.
TEST(Cp1251, UnmappableAndMalformedBecomeQuestionMarks) {
  EXPECT_EQ(Utf8ToCp1251("a\xE4\xB8\xAD" "b"), "a?b");            // a CJK character
  EXPECT_EQ(Utf8ToCp1251("\xF0\x9F\x98\x80"), "?");               // an emoji
  EXPECT_EQ(Utf8ToCp1251("x\xC3"), "x?");                          // cut short
  EXPECT_EQ(Utf8ToCp1251("\xFF" "ok"), "?ok");
}

}  // namespace
