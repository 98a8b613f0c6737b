// SPDX-License-Identifier: GPL-3.0-or-later
// lobby_protocol.h -- the lobby's fixed texts as the widgets show them: the colour names,
// the random entries and the "not connected" item. The message catalogue itself is in
// lobby_messages.h.
#pragma once
#include <QString>
#include <QStringList>

#include "lobby/lobby_messages.h"
#include "game/maps/map_facts.h"

namespace quellrun {

// Colour names in colour-index order 0 to 7.
inline const QStringList& ColourNames() {
  static const QStringList names = {
      QStringLiteral("Красный"), QStringLiteral("Зелёный"), QStringLiteral("Синий"),
      QStringLiteral("Сиренёвый"), QStringLiteral("Серый"), QStringLiteral("Оранжевый"),
      QStringLiteral("Жёлтый"), QStringLiteral("Фиолетовый")};
  return names;
}

inline const QString kRandomColour = QStringLiteral("<Случайно>");
inline const QString kRandomMap = QString::fromUtf8(quellrun::kRandomMapEntry.data(), quellrun::kRandomMapEntry.size());
inline const QString kNotConnected = QStringLiteral("Не подключены");

}  // namespace quellrun
