// lobby_protocol.h -- the lobby's message codes, port and colour names. A message is a
// Windows-1251 text: its first byte is the code, the rest the payload, fields split by ";".
#pragma once
#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>

#include "game/map_facts.h"

constexpr std::uint16_t LobbyPort = 21666;
// A lobby reads at most this many bytes of a datagram; longer messages are lost whole.
constexpr int kLobbyReceiveCapacity = 255;

enum class TMessageCode : std::uint8_t {
  user_echo = 0,
  server_echo = 1,
  connect_user = 2,
  connect_user_ok = 3,
  you_connected = 4,
  get_free_colors = 5,
  disconnect_user = 6,
  disconnect_server = 7,
  user_selectcolor = 8,
  connect_ok = 9,
  user_map = 10,
  i_ready = 11,
  i_dont_ready = 12,  // a chat line
  game_start = 13,
  err_max_players = 0x81,
  err_bad_name = 0x82,
  err_name_used = 0x83,
  err_colour_used = 0x84,
};

// The message made of `code` and a payload already in wire bytes.
inline std::string Message(TMessageCode code, const std::string& payload = {}) {
  std::string m(1, static_cast<char>(code));
  m += payload;
  return m;
}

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
