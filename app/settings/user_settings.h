// SPDX-License-Identifier: GPL-3.0-or-later
// user_settings.h -- what the player chose, kept between runs: plain values, read from and
// written to Qt's per-user settings (the XDG config folder), each value checked on its own.
#pragma once
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

class QSettings;

namespace quellrun {

// The movements of the controls list, in its row order.
enum class TMovement { Up, Down, Left, Right, Fire, Pause };
inline constexpr std::size_t kMovementCount = 6;

// The name the controls list shows for a virtual-key code ("W", "Пробел", "Курсор влево",
// UTF-8), or nothing for a key the list cannot show; and the code back from a name.
std::optional<std::string> KeyListName(std::uint8_t virtualKey);
std::optional<std::uint8_t> KeyListCode(std::string_view name);

// The key each movement has when the program is new and after "Установить по умолчанию".
std::array<std::uint8_t, kMovementCount> DefaultMovementKeys();

// The screen sizes the video tab offers, in its item order (its texts name them height
// first for the two smaller ones: "480x640" is 640 x 480), and the colour depths.
struct TVideoSize {
  int Width;
  int Height;
};
inline constexpr std::array<TVideoSize, 4> kVideoSizes = {{{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}}};
inline constexpr std::array<int, 3> kVideoDepths = {8, 16, 32};

// A window's place on the desktop: the top-left corner of its frame.
struct TWindowPlace {
  int X = 0;
  int Y = 0;
  bool operator==(const TWindowPlace&) const = default;
};

inline constexpr int kMinPointsPerOpponent = 1;
inline constexpr int kMaxPointsPerOpponent = 99;

class TUserSettings {
 public:
  // The settings file's format; a file from a later version is read value by value.
  static constexpr int kVersion = 1;
  // A settings file larger than this is not ours: it is not read.
  static constexpr qint64 kMaxFileBytes = 1 << 20;
  // The longest name or address kept, as the edits allow.
  static constexpr int kMaxTextLength = 64;

  // Create page.
  std::string ServerName;
  int HostColour = -1;     // colour index 0-7; -1 none chosen
  std::string Map;         // a map file name of the list; empty for none
  bool SharedArena = true;  // the host plays one arena with its clients
  // A shared arena's match: the points per opponent that win it, and the computer
  // opponents (how many, how strong: 0 weak, 1 medium, 2 strong).
  int PointsPerOpponent = 10;
  int Computers = 0;
  int ComputerStrength = 1;
  // Join page.
  std::string ClientName;
  std::string ServerAddress;  // the last address in the server address edit
  int ClientColour = -1;      // the colour last joined with, picked again when it is free
  // Controls tab: the key of each movement, as virtual-key codes the list can show.
  std::array<std::uint8_t, kMovementCount> Keys = DefaultMovementKeys();
  // Video tab: the item chosen in each list (-1 none) and the three check boxes.
  int VideoSizeItem = -1;
  int VideoDepthItem = -1;
  bool FullScreen = true;
  bool Hardware = true;
  bool Palette256 = false;
  // Sound tab: on or off, and the volume 0 to 100.
  bool Sound = true;
  int Volume = 70;
  // Where the windows were last.
  std::optional<TWindowPlace> LobbyPlace, ChatPlace, EmulatorPlace;

  bool operator==(const TUserSettings&) const = default;

  // For the game window: the two steering keys as virtual-key codes, and the display mode
  // (nothing chosen: 1280 x 1024 x 16, full screen, hardware presentation).
  std::uint8_t LeftKey() const { return Keys[static_cast<std::size_t>(TMovement::Left)]; }
  std::uint8_t RightKey() const { return Keys[static_cast<std::size_t>(TMovement::Right)]; }
  int VideoWidth() const;
  int VideoHeight() const;
  int VideoBitDepth() const;

  // Reads every value on its own: one that is missing, of the wrong type, out of range, a
  // key the list cannot show or a map that `mapListed` does not know keeps its default.
  static TUserSettings Load(QSettings& store, const std::function<bool(const std::string&)>& mapListed);
  // Writes every value, and this format's version.
  void Save(QSettings& store) const;
};

// The program's per-user settings file: Quellrun/quellrun.conf in the XDG config folder
// ($XDG_CONFIG_HOME, else ~/.config), where Qt keeps the settings of organisation
// "Quellrun", application "quellrun".
QString UserSettingsPath();
// The settings in that file. A file too large to be ours is moved aside (".bad") before
// anything reads it, so the program starts with the defaults and keeps its choices again
// from then on.
std::unique_ptr<QSettings> OpenUserSettings();

// True when a window of `size` placed at `place` can be reached on one of `screens`: its
// top strip, where it is dragged, lies on a screen for at least 48 x 16 pixels (or its
// whole width when narrower).
bool PlaceOnAScreen(TWindowPlace place, QSize size, const std::vector<QRect>& screens);

// For test failure messages.
void PrintTo(const TUserSettings& settings, std::ostream* os);

}  // namespace quellrun
