// SPDX-License-Identifier: GPL-3.0-or-later
// user_settings.cpp -- the player's choices between runs: reading each value with its own
// check, writing them all, and where the file lives.
#include "app/settings/user_settings.h"

#include "game/rules.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QVariant>

#include "engine/input/dx_input.h"

namespace quellrun {

namespace {

// The keys of the settings file.
constexpr const char* kVersionKey = "version";
// Each key is a "group/name" path; in the INI file the part before the slash becomes the section,
// the rest the entry.
constexpr const char* kServerNameKey = "lobby/serverName";
constexpr const char* kHostColourKey = "lobby/hostColour";
constexpr const char* kMapKey = "lobby/map";
constexpr const char* kSharedArenaKey = "lobby/sharedArena";
constexpr const char* kPointsKey = "lobby/pointsPerOpponent";
constexpr const char* kComputersKey = "lobby/computers";
constexpr const char* kStrengthKey = "lobby/computerStrength";
constexpr const char* kClientNameKey = "lobby/clientName";
constexpr const char* kServerAddressKey = "lobby/serverAddress";
constexpr const char* kClientColourKey = "lobby/clientColour";
// One key per movement in TMovement's order, so kMovementKeys[i] names the setting that holds
// Keys[i].
constexpr std::array<const char*, kMovementCount> kMovementKeys = {"keys/up",   "keys/down", "keys/left",
                                                                   "keys/right", "keys/fire", "keys/pause"};
constexpr const char* kVideoSizeKey = "video/size";
constexpr const char* kVideoDepthKey = "video/depth";
constexpr const char* kFullScreenKey = "video/fullScreen";
constexpr const char* kHardwareKey = "video/hardware";
constexpr const char* kPalette256Key = "video/palette256";
constexpr const char* kSoundKey = "sound/on";
constexpr const char* kVolumeKey = "sound/volume";
constexpr const char* kLobbyPlaceKey = "windows/lobby";
constexpr const char* kChatPlaceKey = "windows/chat";
constexpr const char* kEmulatorPlaceKey = "windows/emulator";

// Window places further out than this are no desktop's.
constexpr int kMaxPlaceCoordinate = 1000000;

// ---- reading one value -----------------------------------------------------------------

std::optional<QString> ReadString(const QSettings& store, const char* key) {
  // Only a value stored as text counts; a missing key gives an invalid QVariant and so nothing.
  const QVariant v = store.value(QLatin1String(key));
  if (v.typeId() != QMetaType::QString) return std::nullopt;
  return v.toString();
}

std::optional<int> ReadInt(const QSettings& store, const char* key, int low, int high) {
  const QVariant v = store.value(QLatin1String(key));
  // A value read back from the file as text is trimmed and parsed, so " 12 " gives 12 while "12a"
  // or an empty text fails; a parsed number outside low..high, both inclusive, is refused as well.
  bool ok = false;
  int n = 0;
  if (v.typeId() == QMetaType::Int)
    n = v.toInt(&ok);
  else if (v.typeId() == QMetaType::QString)
    n = v.toString().trimmed().toInt(&ok);
  if (!ok || n < low || n > high) return std::nullopt;
  return n;
}

std::optional<bool> ReadBool(const QSettings& store, const char* key) {
  const QVariant v = store.value(QLatin1String(key));
  if (v.typeId() == QMetaType::Bool) return v.toBool();
  // Of text, only the exact words true and false are taken; "1", "yes" or "True" keep the default.
  if (v.typeId() != QMetaType::QString) return std::nullopt;
  const QString s = v.toString().trimmed();
  if (s == QLatin1String("true")) return true;
  if (s == QLatin1String("false")) return false;
  return std::nullopt;
}

std::optional<TWindowPlace> ReadPlace(const QSettings& store, const char* key) {
  const QVariant v = store.value(QLatin1String(key));
  // Anything not stored as a point is refused, as is a point with either coordinate beyond
  // kMaxPlaceCoordinate in size, such as (5, -2000000).
  if (v.typeId() != QMetaType::QPoint) return std::nullopt;
  const QPoint p = v.toPoint();
  if (std::abs(p.x()) > kMaxPlaceCoordinate || std::abs(p.y()) > kMaxPlaceCoordinate) return std::nullopt;
  return TWindowPlace{p.x(), p.y()};
}

// A text as the edits hold it: at most kMaxTextLength characters, one line without control
// characters; names also without ";", which the lobby's users list cannot carry.
std::optional<std::string> ReadText(const QSettings& store, const char* key, bool name) {
  const std::optional<QString> s = ReadString(store, key);
  // The length counts UTF-16 units, and a text one unit too long is refused whole rather than cut.
  if (!s || s->size() > TUserSettings::kMaxTextLength) return std::nullopt;
  // One control character or Unicode line or paragraph separator refuses the whole text; for names
  // a ';' does too, while an address may hold one.
  for (const QChar c : *s)
    if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator ||
        (name && c == QLatin1Char(';')))
      return std::nullopt;
  return s->toStdString();
}

// Overwrites value only when read holds something, so a failed read leaves the default set by
// TUserSettings.
template <class T>
void Take(T& value, const std::optional<T>& read) {
  if (read) value = *read;
}

int IndexOfSize(const QString& text) {
  // Compares with the width-first text Save writes: "800x600" gives 1, an unknown text gives -1.
  for (std::size_t i = 0; i < kVideoSizes.size(); ++i)
    if (text == QStringLiteral("%1x%2").arg(kVideoSizes[i].Width).arg(kVideoSizes[i].Height)) return static_cast<int>(i);
  return -1;
}

}  // namespace

// ---- key names ------------------------------------------------------------------------------

std::optional<std::string> KeyListName(std::uint8_t key) {
  switch (key) {
    case quellrun::vk::Space: return "Пробел";
    case quellrun::vk::Left: return "Курсор влево";
    case quellrun::vk::Right: return "Курсор вправо";
    case quellrun::vk::Down: return "Курсор вниз";
    case quellrun::vk::Up: return "Курсор вверх";
    default: break;
  }
  // A code in 'A'..'Z' names itself as that capital letter; any other code besides the five named
  // keys has no name, so the list cannot show it.
  if (key >= 'A' && key <= 'Z') return std::string(1, static_cast<char>(key));
  return std::nullopt;
}

std::optional<std::uint8_t> KeyListCode(std::string_view name) {
  // Inverts KeyListName by trying each named key's text, then a single capital letter; "w" or ""
  // give nothing.
  for (const std::uint8_t key : {quellrun::vk::Space, quellrun::vk::Left, quellrun::vk::Right, quellrun::vk::Down,
                                 quellrun::vk::Up})
    if (KeyListName(key) == name) return key;
  if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') return static_cast<std::uint8_t>(name[0]);
  return std::nullopt;
}

// Follows TMovement's order: W up, S down, A left, D right, space to fire, P to pause.
std::array<std::uint8_t, kMovementCount> DefaultMovementKeys() { return {'W', 'S', 'A', 'D', quellrun::vk::Space, 'P'}; }

// ---- values for the game ------------------------------------------------------------------

int TUserSettings::VideoWidth() const {
  // -1 means no list item and falls back to the game's own screen size; Load sets only indices it
  // has found in kVideoSizes.
  return VideoSizeItem >= 0 ? kVideoSizes[static_cast<std::size_t>(VideoSizeItem)].Width : kGameScreenWidth;
}

int TUserSettings::VideoHeight() const {
  return VideoSizeItem >= 0 ? kVideoSizes[static_cast<std::size_t>(VideoSizeItem)].Height : kGameScreenHeight;
}

int TUserSettings::VideoBitDepth() const {
  return VideoDepthItem >= 0 ? kVideoDepths[static_cast<std::size_t>(VideoDepthItem)] : kGameBitCount;
}

// ---- the file -----------------------------------------------------------------------------

TUserSettings TUserSettings::Load(QSettings& store, const std::function<bool(const std::string&)>& mapListed) {
  // Starts from the defaults, so each value that fails its check below keeps what the class
  // declares.
  TUserSettings s;
  // The version is not needed to read: every value is checked on its own, so a later
  // version's file gives what this version understands of it.
  Take(s.ServerName, ReadText(store, kServerNameKey, true));
  // The empty text Save writes for -1 fails to parse here, so none chosen comes back as -1.
  Take(s.HostColour, ReadInt(store, kHostColourKey, 0, 7));
  // The map is kept only when a checker was given and it lists the name; with an empty checker
  // every stored map is dropped.
  if (const auto map = ReadString(store, kMapKey); map && mapListed && mapListed(map->toStdString()))
    s.Map = map->toStdString();
  Take(s.SharedArena, ReadBool(store, kSharedArenaKey));
  Take(s.PointsPerOpponent, ReadInt(store, kPointsKey, kMinPointsPerOpponent, kMaxPointsPerOpponent));
  Take(s.Computers, ReadInt(store, kComputersKey, 0, kPlayerCount - 1));
  Take(s.ComputerStrength, ReadInt(store, kStrengthKey, 0, 2));
  Take(s.ClientName, ReadText(store, kClientNameKey, true));
  Take(s.ServerAddress, ReadText(store, kServerAddressKey, false));
  Take(s.ClientColour, ReadInt(store, kClientColourKey, 0, 7));
  // A name the list cannot show, such as the empty text written for an unnamed key, leaves that
  // movement's default.
  for (std::size_t i = 0; i < kMovementCount; ++i)
    if (const auto name = ReadString(store, kMovementKeys[i]))
      Take(s.Keys[i], KeyListCode(name->toStdString()));
  // An unknown size text such as "700x500" leaves -1.
  if (const auto size = ReadString(store, kVideoSizeKey); size && IndexOfSize(*size) >= 0) s.VideoSizeItem = IndexOfSize(*size);
  // The depth is first bounded to 1..64, then looked up: "16" gives item 1, while "24" passes the
  // bound, matches no item and leaves -1.
  if (const auto depth = ReadInt(store, kVideoDepthKey, 1, 64))
    for (std::size_t i = 0; i < kVideoDepths.size(); ++i)
      if (kVideoDepths[i] == *depth) s.VideoDepthItem = static_cast<int>(i);
  Take(s.FullScreen, ReadBool(store, kFullScreenKey));
  Take(s.Hardware, ReadBool(store, kHardwareKey));
  Take(s.Palette256, ReadBool(store, kPalette256Key));
  Take(s.Sound, ReadBool(store, kSoundKey));
  Take(s.Volume, ReadInt(store, kVolumeKey, 0, 100));
  // Places are set outright, not through Take: a missing or refused place becomes nothing, and
  // PutAt then leaves that window where it is.
  s.LobbyPlace = ReadPlace(store, kLobbyPlaceKey);
  s.ChatPlace = ReadPlace(store, kChatPlaceKey);
  s.EmulatorPlace = ReadPlace(store, kEmulatorPlaceKey);
  return s;
}

void TUserSettings::Save(QSettings& store) const {
  // Choices not made are written as empty values, so that an older choice does not return.
  store.setValue(QLatin1String(kVersionKey), kVersion);
  store.setValue(QLatin1String(kServerNameKey), QString::fromStdString(ServerName));
  // -1 is written as an empty text, which ReadInt refuses on the next Load.
  store.setValue(QLatin1String(kHostColourKey), HostColour >= 0 ? QVariant(HostColour) : QVariant(QString()));
  store.setValue(QLatin1String(kMapKey), QString::fromStdString(Map));
  store.setValue(QLatin1String(kSharedArenaKey), SharedArena);
  store.setValue(QLatin1String(kPointsKey), PointsPerOpponent);
  store.setValue(QLatin1String(kComputersKey), Computers);
  store.setValue(QLatin1String(kStrengthKey), ComputerStrength);
  store.setValue(QLatin1String(kClientNameKey), QString::fromStdString(ClientName));
  store.setValue(QLatin1String(kServerAddressKey), QString::fromStdString(ServerAddress));
  store.setValue(QLatin1String(kClientColourKey), ClientColour >= 0 ? QVariant(ClientColour) : QVariant(QString()));
  for (std::size_t i = 0; i < kMovementCount; ++i)
    store.setValue(QLatin1String(kMovementKeys[i]), QString::fromStdString(KeyListName(Keys[i]).value_or(std::string())));
  store.setValue(QLatin1String(kVideoSizeKey),
                 VideoSizeItem >= 0 ? QStringLiteral("%1x%2").arg(VideoWidth()).arg(VideoHeight()) : QString());
  store.setValue(QLatin1String(kVideoDepthKey), VideoDepthItem >= 0 ? QVariant(VideoBitDepth()) : QVariant(QString()));
  store.setValue(QLatin1String(kFullScreenKey), FullScreen);
  store.setValue(QLatin1String(kHardwareKey), Hardware);
  store.setValue(QLatin1String(kPalette256Key), Palette256);
  store.setValue(QLatin1String(kSoundKey), Sound);
  store.setValue(QLatin1String(kVolumeKey), Volume);
  // Only a known place is written; an absent one leaves whatever the store already holds under
  // that key.
  const auto place = [&store](const char* key, const std::optional<TWindowPlace>& p) {
    if (p) store.setValue(QLatin1String(key), QPoint(p->X, p->Y));
  };
  place(kLobbyPlaceKey, LobbyPlace);
  place(kChatPlaceKey, ChatPlace);
  place(kEmulatorPlaceKey, EmulatorPlace);
}

QString UserSettingsPath() {
  // GenericConfigLocation is the shared config folder, not one per application, hence the Quellrun
  // subfolder added here.
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Quellrun/quellrun.conf");
}

std::unique_ptr<QSettings> OpenUserSettings() {
  const QString path = UserSettingsPath();
  // QFileInfo reports size 0 for a missing file, so a first run goes straight to a new store.
  if (QFileInfo(path).size() > TUserSettings::kMaxFileBytes) {
    // Not ours: set it aside unread and start afresh.
    const QString aside = path + QStringLiteral(".bad");
    // An earlier .bad copy is removed first because QFile::rename does not overwrite; if the
    // rename still fails, the oversized file is deleted instead.
    QFile::remove(aside);
    if (!QFile::rename(path, aside)) QFile::remove(path);
  }
  // INI format on an explicit path rather than the platform's native store, so the file is the one
  // UserSettingsPath names.
  return std::make_unique<QSettings>(path, QSettings::IniFormat);
}

bool PlaceOnAScreen(TWindowPlace place, QSize size, const std::vector<QRect>& screens) {
  // Only the window's top 16 pixels are tested, the strip it is dragged by.
  constexpr int kStripHeight = 16;
  const QRect strip(place.X, place.Y, size.width(), kStripHeight);
  // A 300-pixel-wide window at (-250, 0) on a screen at (0, 0) overlaps it by 50 x 16, enough; at
  // (-280, 0) only 20 pixels remain and the place is refused.
  const int needWidth = std::min(48, size.width());
  for (const QRect& screen : screens) {
    const QRect on = strip.intersected(screen);
    // Each screen is tested alone: a strip split over two screens with too little on each fails.
    if (on.width() >= needWidth && on.height() >= kStripHeight) return true;
  }
  return false;
}

// Booleans print as 0 or 1, and the three video boxes run together, so "110" reads full screen,
// hardware, no 256 palette.
void PrintTo(const TUserSettings& s, std::ostream* os) {
  const auto place = [](const std::optional<TWindowPlace>& p) {
    // A place prints as "x,y", no place as "-".
    return p ? std::to_string(p->X) + "," + std::to_string(p->Y) : std::string("-");
  };
  *os << "{server \"" << s.ServerName << "\" colour " << s.HostColour << " map \"" << s.Map << "\" arena " << s.SharedArena
      << " points " << s.PointsPerOpponent << " computers " << s.Computers << "/" << s.ComputerStrength
      << " client \"" << s.ClientName << "\" at \"" << s.ServerAddress << "\" colour " << s.ClientColour << " keys";
  // Key codes print as numbers in movement order, so the space key shows as its code.
  for (const std::uint8_t k : s.Keys) *os << " " << int(k);
  *os << " video " << s.VideoSizeItem << "/" << s.VideoDepthItem << " " << s.FullScreen << s.Hardware << s.Palette256
      << " sound " << s.Sound << "/" << s.Volume << " places " << place(s.LobbyPlace) << " " << place(s.ChatPlace) << " " << place(s.EmulatorPlace) << "}";
}

}  // namespace quellrun
