// SPDX-License-Identifier: GPL-3.0-or-later
// wire_text.h -- text from outside as a widget shows it, by the one rule of
// engine/core/shown_text.h: one line, each control character a space. The widgets that show
// it take it as plain text, never as markup.
#pragma once
#include <QString>

#include <string>
#include <string_view>

#include "lobby/wire_text.h"

namespace quellrun {

inline QString ShownQText(const QString& text) { return QString::fromStdString(ShownText(text.toStdString())); }
inline QString ShownWireQText(std::string_view bytes) { return QString::fromStdString(ShownWireText(bytes)); }
// A widget's text on the wire.
inline std::string WireOf(const QString& text) { return ToWire(text.toStdString()); }

}  // namespace quellrun
