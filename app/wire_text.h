// wire_text.h -- lobby text between widgets (Unicode) and the wire (Windows-1251 bytes).
#pragma once
#include <QString>

#include <string>
#include <string_view>

#include "net/cp1251.h"

inline std::string ToWire(const QString& text) { return Utf8ToCp1251(text.toStdString()); }
inline QString FromWire(std::string_view bytes) { return QString::fromStdString(Cp1251ToUtf8(bytes)); }
