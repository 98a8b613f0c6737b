// SPDX-License-Identifier: GPL-3.0-or-later
// wire_text.h -- lobby text between widgets (Unicode) and the wire (Windows-1251 bytes), and
// the one rule for showing text that came from the network or a file.
#pragma once
#include <QString>

#include <string>
#include <string_view>

#include "net/cp1251.h"

inline std::string ToWire(const QString& text) { return Utf8ToCp1251(text.toStdString()); }
inline QString FromWire(std::string_view bytes) { return QString::fromStdString(Cp1251ToUtf8(bytes)); }

// True for the characters that break a line or steer the display: C0 and C1 controls,
// DEL, and the Unicode line and paragraph separators.
inline bool IsControlCharacter(QChar c) {
  const char16_t u = c.unicode();
  return u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029;
}

// Text from outside as a widget shows it: one line, each control character a space. The
// widgets that show it take it as plain text, never as markup.
inline QString ShownText(QString text) {
  for (QChar& c : text)
    if (IsControlCharacter(c)) c = QLatin1Char(' ');
  return text;
}

// Wire bytes from outside, decoded and made safe to show.
inline QString ShownWireText(std::string_view bytes) { return ShownText(FromWire(bytes)); }

// True when `name` holds a control character; such names are refused by a host.
inline bool HasControlCharacter(std::string_view wire) {
  for (const char c : wire) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) return true;
  }
  return false;
}
