// SPDX-License-Identifier: GPL-3.0-or-later
// app_user_settings_test.cpp -- the player's choices kept between runs: each value read on
// its own from a damaged or later file, written and read back, kept across a rebuild of the
// windows, and window places that no screen shows left unused.
#include <QComboBox>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QTreeWidget>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "app/program/program_windows.h"
#include "app/settings/user_settings.h"
#include "app_test_main.h"
#include "ui_main_form.h"

using namespace quellrun;

namespace fs = std::filesystem;

namespace {

// Starts from no settings file at all (tests of one program share its config folder).
void ForgetSettings() {
  // Both the settings file and its ".bad" copy are removed. That copy is where a file too large to
  // read gets set aside.
  fs::remove(UserSettingsPath().toStdString());
  fs::remove(UserSettingsPath().toStdString() + ".bad");
}

// The maps the lobby would list.
bool Listed(const std::string& map) { return map == "trio.map" || map == "Duo.map"; }

// Settings read from a file holding exactly `text`. Each file has a name of its own: Qt
// keeps what it read of a file and may not notice a rewrite of the same size.
TUserSettings LoadText(const std::string& text) {
  // The counter is static, so every call writes under a new file name.
  static int files = 0;
  const fs::path file = fs::temp_directory_path() /
                        ("quellrun_settings_" + std::to_string(::getpid()) + "_" + std::to_string(++files) + ".conf");
  std::ofstream(file, std::ios::binary) << text;
  TUserSettings loaded;
  {
    // The store lives in its own block so it is destroyed, and lets go of the file, before the
    // file is removed.
    QSettings store(QString::fromStdString(file.string()), QSettings::IniFormat);
    loaded = TUserSettings::Load(store, Listed);
  }
  fs::remove(file);
  return loaded;
}

// One value of the file: a line that holds a good value, one that holds a damaged value,
// and the field the good value gives.
struct TValue {
  const char* good;
  const char* damaged;
  // Applies to a TUserSettings the field that the good line should give once loaded.
  std::function<void(TUserSettings&)> set;
};

// The table is built once and shared by every test. Each damaged line is a wrong type, an
// out-of-list value, an over-long text or an unknown name. The good lines show the mappings:
// "800x600" gives size item 1 and depth "32" gives item 2, which PlainValuesForTheGame reads back
// as 800 x 600 at 32 bits.
const std::vector<TValue>& Values() {
  static const std::vector<TValue> values = {
      {"lobby/serverName=Дуэль", "lobby/serverName=\"a;b\"", [](TUserSettings& s) { s.ServerName = "Дуэль"; }},
      {"lobby/clientName=Ann", "lobby/clientName=@Point(1 2)", [](TUserSettings& s) { s.ClientName = "Ann"; }},
      {"lobby/serverAddress=10.0.0.7", "lobby/serverAddress=1234567890123456789012345678901234567890123456789012345678901234567890",
       [](TUserSettings& s) { s.ServerAddress = "10.0.0.7"; }},
      {"lobby/hostColour=3", "lobby/hostColour=8", [](TUserSettings& s) { s.HostColour = 3; }},
      {"lobby/clientColour=5", "lobby/clientColour=blue", [](TUserSettings& s) { s.ClientColour = 5; }},
      {"lobby/map=trio.map", "lobby/map=gone.map", [](TUserSettings& s) { s.Map = "trio.map"; }},
      {"lobby/sharedArena=false", "lobby/sharedArena=maybe", [](TUserSettings& s) { s.SharedArena = false; }},
      {"keys/up=Курсор вверх", "keys/up=F2", [](TUserSettings& s) { s.Keys[0] = 0x26; }},
      {"keys/down=Курсор вниз", "keys/down=5", [](TUserSettings& s) { s.Keys[1] = 0x28; }},
      {"keys/left=Курсор влево", "keys/left=a", [](TUserSettings& s) { s.Keys[2] = 0x25; }},
      {"keys/right=L", "keys/right=", [](TUserSettings& s) { s.Keys[3] = 'L'; }},
      {"keys/fire=Q", "keys/fire=@Point(0 0)", [](TUserSettings& s) { s.Keys[4] = 'Q'; }},
      {"keys/pause=Пробел", "keys/pause=Пробел Пробел", [](TUserSettings& s) { s.Keys[5] = 0x20; }},
      {"video/size=800x600", "video/size=600x800", [](TUserSettings& s) { s.VideoSizeItem = 1; }},
      {"video/depth=32", "video/depth=24", [](TUserSettings& s) { s.VideoDepthItem = 2; }},
      {"video/fullScreen=false", "video/fullScreen=1", [](TUserSettings& s) { s.FullScreen = false; }},
      {"video/hardware=false", "video/hardware=", [](TUserSettings& s) { s.Hardware = false; }},
      {"video/palette256=true", "video/palette256=yes", [](TUserSettings& s) { s.Palette256 = true; }},
      {"windows/lobby=@Point(100 200)", "windows/lobby=100 200", [](TUserSettings& s) { s.LobbyPlace = TWindowPlace{100, 200}; }},
      {"windows/chat=@Point(300 40)", "windows/chat=@Point(5000000 1)", [](TUserSettings& s) { s.ChatPlace = TWindowPlace{300, 40}; }},
      {"windows/emulator=@Point(-7 8)", "windows/emulator=@Size(1 2)",
       [](TUserSettings& s) { s.EmulatorPlace = TWindowPlace{-7, 8}; }},
  };
  return values;
}

// The file with every value good except `damaged` (none when out of range).
std::string FileText(std::size_t damaged, const char* version = "1") {
  // Each value gets its own group header, so groups repeat. For example, "lobby/hostColour=3"
  // becomes "[lobby]\nhostColour=3\n" after the "[General]\nversion=1\n" head.
  std::string text = std::string("[General]\nversion=") + version + "\n";
  for (std::size_t i = 0; i < Values().size(); ++i) {
    // A damaged index equal to Values().size() matches no entry, so every line is the good one.
    const std::string line = i == damaged ? Values()[i].damaged : Values()[i].good;
    const std::size_t slash = line.find('/');
    text += "[" + line.substr(0, slash) + "]\n" + line.substr(slash + 1) + "\n";
  }
  return text;
}

// Starts from the defaults and applies every good value except the damaged one, so that field
// keeps its default.
TUserSettings Expected(std::size_t damaged) {
  TUserSettings s;
  for (std::size_t i = 0; i < Values().size(); ++i)
    if (i != damaged) Values()[i].set(s);
  return s;
}

// The all-good file must give every value. The check that the result differs from the defaults
// matters because a value that fell back to its default could not be told apart from one read
// correctly.
TEST(UserSettings, EachDamagedValueAloneFallsBackToItsDefault) {
  const std::size_t none = Values().size();
  const TUserSettings all = Expected(none);
  ASSERT_EQ(LoadText(FileText(none)), all);
  ASSERT_NE(all, TUserSettings());  // every value differs from its default
  for (std::size_t i = 0; i < Values().size(); ++i) EXPECT_EQ(LoadText(FileText(i)), Expected(i)) << Values()[i].damaged;
}

// A higher version number and an unreadable one are both read value by value, like version 1.
TEST(UserSettings, ALaterVersionIsReadValueByValue) {
  const std::size_t none = Values().size();
  EXPECT_EQ(LoadText(FileText(none, "99")), Expected(none));
  EXPECT_EQ(LoadText(FileText(3, "99")), Expected(3));
  EXPECT_EQ(LoadText(FileText(none, "banana")), Expected(none));
}

TEST(UserSettings, GarbageGivesTheDefaults) {
  // The fixed seed makes the junk the same on every run.
  std::mt19937 random(1);
  for (int round = 0; round < 20; ++round) {
    std::string junk(4096, '\0');
    for (char& c : junk) c = static_cast<char>(random() % 256);
    // Inserts a real "[lobby]" group at an offset from 0 to size - 1, so a known group among bytes
    // that can't be read still gives the defaults.
    junk.insert(random() % junk.size(), "\n[lobby]\n");  // a real group among the junk
    EXPECT_EQ(LoadText(junk), TUserSettings()) << round;
  }
  EXPECT_EQ(LoadText(""), TUserSettings());
}

// Both the default settings and the all-good settings make the round trip. Save also writes a
// version equal to kVersion.
TEST(UserSettings, WrittenValuesReadBackTheSame) {
  int round = 0;
  for (const TUserSettings& written : {TUserSettings(), Expected(Values().size())}) {
    const fs::path file = fs::temp_directory_path() /
                          ("quellrun_roundtrip_" + std::to_string(::getpid()) + "_" + std::to_string(++round) + ".conf");
    {
      QSettings store(QString::fromStdString(file.string()), QSettings::IniFormat);
      written.Save(store);
    }
    QSettings store(QString::fromStdString(file.string()), QSettings::IniFormat);
    EXPECT_EQ(TUserSettings::Load(store, Listed), written);
    EXPECT_EQ(store.value("version").toInt(), TUserSettings::kVersion);
    fs::remove(file);
  }
}

TEST(UserSettings, PlainValuesForTheGame) {
  const TUserSettings defaults;
  // The defaults are left 'A', right 'D', and 1280 x 1024 at 16 bits. Size items 0 to 3 run from
  // 640 x 480 up to 1280 x 1024.
  EXPECT_EQ(defaults.LeftKey(), 'A');
  EXPECT_EQ(defaults.RightKey(), 'D');
  EXPECT_EQ(std::tuple(defaults.VideoWidth(), defaults.VideoHeight(), defaults.VideoBitDepth()), std::tuple(1280, 1024, 16));
  EXPECT_TRUE(defaults.FullScreen && defaults.Hardware && defaults.SharedArena);
  const TUserSettings chosen = Expected(Values().size());
  EXPECT_EQ(chosen.LeftKey(), 0x25);
  EXPECT_EQ(chosen.RightKey(), 'L');
  EXPECT_EQ(std::tuple(chosen.VideoWidth(), chosen.VideoHeight(), chosen.VideoBitDepth()), std::tuple(800, 600, 32));
  const std::pair<int, std::tuple<int, int>> sizes[] = {{0, {640, 480}}, {1, {800, 600}}, {2, {1024, 768}}, {3, {1280, 1024}}};
  for (const auto& [item, size] : sizes) {
    TUserSettings s;
    s.VideoSizeItem = item;
    EXPECT_EQ(std::tuple(s.VideoWidth(), s.VideoHeight()), size) << item;
  }
}

TEST(UserSettings, AFileTooLargeToBeOursIsSetAsideUnread) {
  ForgetSettings();
  const QString path = UserSettingsPath();
  // Stops the test from overwriting a settings file outside the config folder named by
  // XDG_CONFIG_HOME.
  ASSERT_TRUE(path.startsWith(qEnvironmentVariable("XDG_CONFIG_HOME"))) << path.toStdString();
  fs::create_directories(fs::path(path.toStdString()).parent_path());
  {
    std::ofstream big(path.toStdString(), std::ios::binary);
    // The header plus kMaxFileBytes '#' characters makes the file larger than the limit. So even
    // its readable "serverName=Big" must not be loaded.
    big << "[lobby]\nserverName=Big\n" << std::string(TUserSettings::kMaxFileBytes, '#');
  }
  std::unique_ptr<QSettings> store = OpenUserSettings();
  EXPECT_EQ(TUserSettings::Load(*store, Listed), TUserSettings());
  EXPECT_TRUE(fs::exists(path.toStdString() + ".bad"));
  TUserSettings mine;
  mine.ServerName = "Mine";
  // After the oversized file is set aside, saving writes a fresh file of normal size, under 4096
  // bytes.
  mine.Save(*store);
  store->sync();
  EXPECT_EQ(store->status(), QSettings::NoError);
  EXPECT_LT(fs::file_size(path.toStdString()), 4096u);
}

TEST(UserSettings, APlaceCountsWhenTheWindowsTopCanBeReached) {
  // The two screens sit side by side, and the window is 529 x 289. At x = -480 the window spans
  // -480 to 48, leaving 49 columns of its top on the first screen; at -482 only 47 remain. At y =
  // 1064 the top strip has 16 rows left before 1080. An empty screen list accepts no place.
  const std::vector<QRect> screens = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
  const QSize window(529, 289);
  const std::pair<TWindowPlace, bool> cases[] = {
      {{100, 100}, true},
      {{2500, 900}, true},     // on the second screen
      {{-480, 0}, true},       // 49 pixels of its top on the first screen
      {{-482, 0}, false},      // 47
      {{100, 1064}, true},     // its top strip just fits at the bottom
      {{100, 1070}, false},
      {{100, -5}, false},      // the strip's top above the screen
      {{-5000, -5000}, false},
      {{3300, 10}, false},     // right of both
  };
  for (const auto& [place, usable] : cases)
    EXPECT_EQ(PlaceOnAScreen(place, window, screens), usable) << place.X << "," << place.Y;
  EXPECT_FALSE(PlaceOnAScreen({0, 0}, window, {}));
}

// ---- the windows keep the choices ----------------------------------------------------------------

// A working directory with two maps, entered for the test's duration.
class TMapsDir {
 public:
  // trio.map has three 'A' tiles and Duo.map two; these are the two names Listed accepts. The
  // directory is entered so that a relative "maps" finds them.
  TMapsDir() {
    old_ = fs::current_path();
    root_ = fs::temp_directory_path() / ("quellrun_kept_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "maps");
    std::ofstream(root_ / "maps" / "trio.map") << "5\n3\n######\n#A A #\n#  A #\n######\n";
    std::ofstream(root_ / "maps" / "Duo.map") << "3\n2\nA  A\n    \n####\n";
    fs::current_path(root_);
  }
  // The directory is restored before the tree is removed, so the process never stands in a deleted
  // folder.
  ~TMapsDir() {
    fs::current_path(old_);
    fs::remove_all(root_);
  }

 private:
  fs::path old_, root_;
};

// Builds the windows directly, without the map-folder choice and icon setup that StartProgram is
// tested for.
std::unique_ptr<TProgramWindows> Build() { return BuildProgramWindows({[] { return true; }, 0}); }

// A failed findText stops the test here. setCurrentIndex alone does not emit activated, so the
// signal is emitted by hand to act like a player's choice.
void Pick(QComboBox* box, const QString& text) {
  const int i = box->findText(text);
  ASSERT_GE(i, 0) << text.toStdString();
  box->setCurrentIndex(i);
  emit box->activated(i);
}

// Column 1 of each row holds the key's name.
QStringList Keys(QTreeWidget* list) {
  QStringList keys;
  for (int i = 0; i < list->topLevelItemCount(); ++i) keys << list->topLevelItem(i)->text(1);
  return keys;
}

// The first build starts with no file and takes every choice. The second build must show them all
// again, read from the file the first one kept.
TEST(KeptChoices, SurviveARebuildOfTheWindows) {
  ForgetSettings();
  TMapsDir dir;
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  const QPoint lobbyAt = screen.topLeft() + QPoint(30, 40), chatAt = screen.topLeft() + QPoint(60, 20);
  {
    const auto windows = Build();
    ASSERT_TRUE(windows);
    Ui::TMainForm& w = windows->Lobby->Widgets();
    EXPECT_EQ(windows->Settings(), TUserSettings());  // a new player
    w.ServerName->setText("Дуэль");
    Pick(w.Maps, "trio.map");
    Pick(w.ColorBox, "Синий");
    QTest::keyClicks(w.ClientName, "Ann");
    QTest::keyClicks(w.IpEdit, "10.0.0.7");
    QTest::mouseClick(w.ConnectB, Qt::LeftButton);  // joins, and picks blue
    windows->Lobby->OnPush(Message(TMessageCode::you_connected, "0;trio.map;1;1"), "10.0.0.7");
    Pick(w.ClientColor, "Синий");
    // Row 2 is the left key; pressing J while it is selected changes it, which Keys and LeftKey
    // confirm after the rebuild.
    w.Buttons->setCurrentItem(w.Buttons->topLevelItem(2));  // "Влево"
    QTest::keyClick(w.Buttons, Qt::Key_J);
    Pick(w.MonitorSize, "600x800");
    Pick(w.Delph, "32");
    w.FullScreen->click();
    w.Colors256->click();
    w.SoundOn->click();
    w.Volume->setValue(35);
    windows->Lobby->show();
    windows->Lobby->move(lobbyAt);
    windows->Chat->show();
    windows->Chat->move(chatAt);
    const auto at = [](QPoint p) { return std::optional<TWindowPlace>(TWindowPlace{p.x(), p.y()}); };
    // Window moves are reported asynchronously, so the kept places are polled for up to 10 seconds
    // before the windows are destroyed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return windows->Settings().LobbyPlace == at(lobbyAt); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return windows->Settings().ChatPlace == at(chatAt); }, 10000));
    // Kept as it changes, not only at the end.
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return QSettings(UserSettingsPath(), QSettings::IniFormat).value("lobby/clientName").toString() == "Ann"; }, 10000));
  }
  const auto windows = Build();
  ASSERT_TRUE(windows);
  Ui::TMainForm& w = windows->Lobby->Widgets();
  EXPECT_EQ(w.ServerName->text(), "Дуэль");
  EXPECT_EQ(w.Maps->currentText(), "trio.map");
  EXPECT_EQ(windows->Lobby->Lobby().SpawnCount, 3);  // the kept map was read
  EXPECT_EQ(w.ColorBox->currentText(), "Синий");
  EXPECT_TRUE(w.Make->isEnabled());  // name, map and colour: ready to create
  EXPECT_EQ(w.ClientName->text(), "Ann");
  EXPECT_EQ(w.IpEdit->text(), "10.0.0.7");
  // The client's blue pick comes back as colour value 2; the next test writes hostColour 2 and
  // expects the name "Синий".
  EXPECT_EQ(windows->Lobby->Session().PreferredColour(), 2);
  EXPECT_EQ(Keys(w.Buttons), (QStringList{"W", "S", "J", "D", "Пробел", "P"}));
  EXPECT_EQ(w.MonitorSize->currentText(), "600x800");
  EXPECT_EQ(w.Delph->currentText(), "32");
  EXPECT_FALSE(w.FullScreen->isChecked());
  EXPECT_TRUE(w.HardWare->isChecked());
  EXPECT_TRUE(w.Colors256->isChecked());
  EXPECT_FALSE(w.SoundOn->isChecked());
  EXPECT_EQ(w.Volume->value(), 35);
  EXPECT_FALSE(w.Volume->isEnabled());  // no volume while the sound is off
  EXPECT_EQ(w.VolumeValue->text(), "35");
  EXPECT_EQ(windows->Lobby->pos(), lobbyAt);
  windows->Chat->show();
  // The chat window is shown only now, and its kept place may take a moment to apply.
  EXPECT_TRUE(QTest::qWaitFor([&] { return windows->Chat->pos() == chatAt; }, 10000));
  const TUserSettings& kept = windows->Settings();
  EXPECT_EQ(kept.LeftKey(), 'J');
  EXPECT_EQ(std::tuple(kept.VideoWidth(), kept.VideoHeight(), kept.VideoBitDepth()), std::tuple(800, 600, 32));
  EXPECT_FALSE(kept.FullScreen);
  // The default keys come back with the button, and are kept.
  QTest::mouseClick(w.Default, Qt::LeftButton);
  EXPECT_EQ(windows->Settings().LeftKey(), 'A');
}

TEST(KeptChoices, WhatCannotBeShownIsNotUsed) {
  ForgetSettings();
  TMapsDir dir;
  QPoint centred;
  {
    const auto windows = Build();
    // The position of a first build with no kept place is the one an unusable place must fall back
    // to.
    centred = windows->Lobby->pos();
  }
  {
    // The store is closed at the end of this block, so the values are in the file before Build
    // reads it.
    QSettings store(UserSettingsPath(), QSettings::IniFormat);
    store.setValue("windows/lobby", QPoint(-5000, -5000));  // a screen that is gone
    store.setValue("lobby/map", "gone.map");                 // a map that is gone
    store.setValue("lobby/hostColour", 2);
  }
  const auto windows = Build();
  Ui::TMainForm& w = windows->Lobby->Widgets();
  EXPECT_EQ(windows->Lobby->pos(), centred);
  // Index -1 means no map is chosen, since the kept map is no longer listed.
  EXPECT_EQ(w.Maps->currentIndex(), -1);
  EXPECT_EQ(w.ColorBox->currentText(), "Синий");  // the other values still count
}

}  // namespace

QUELLRUN_APP_TEST_MAIN()
