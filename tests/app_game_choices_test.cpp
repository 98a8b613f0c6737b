// SPDX-License-Identifier: GPL-3.0-or-later
// app_game_choices_test.cpp -- the settings page's choices as the game window takes them:
// the display mode, a window or the whole screen, the presentation path and the steering
// keys; held keys and the gamepad through the game window's input; and the choices read
// from the page when a game starts.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>

#include "app/game/game_choices.h"
#include "app/program/error_reporter.h"
#include "app/game/game_form.h"
#include "app/lobby/main_form.h"
#include "app/program/program_windows.h"
#include "app_test_main.h"
#include "game_window_fixture.h"
#include "ui_main_form.h"

using namespace quellrun;
using quellrun::testing::GameWindowFixture;
using TPath = TQtPresenter::TPath;

namespace {

namespace fs = std::filesystem;

// Indexes of the two steering states in a key-assign table, each entry holding four key slots.
constexpr std::size_t kLeft = static_cast<std::size_t>(InputState::InputLeft);
constexpr std::size_t kRight = static_cast<std::size_t>(InputState::InputRight);
// The keypad's 4 and 6 as virtual keys, counted from keypad 0.
constexpr std::int32_t kPad4 = vk::Numpad0 + 4, kPad6 = vk::Numpad0 + 6;

// A lobby page of its own for each test, so no test inherits another's choices.
std::unique_ptr<TMainForm> Lobby() {
  return std::make_unique<TMainForm>(TMainForm::TOptions{[] { return true; }, 0});
}

// Empty text picks index -1, leaving nothing chosen; a non-empty text missing from the box fails
// the test. activated is emitted by hand because setCurrentIndex alone does not emit it, and the
// page reacts to activated as it does to the player.
void Pick(QComboBox* box, const QString& text) {
  const int i = text.isEmpty() ? -1 : box->findText(text);
  ASSERT_TRUE(text.isEmpty() || i >= 0) << text.toStdString();
  box->setCurrentIndex(i);
  emit box->activated(i);
}

// A key typed on a row of the controls list, as the player does it.
void TypeKey(Ui::TMainForm& w, int row, Qt::Key key) {
  // The row is selected first, so the key typed on the list is taken as that row's new key.
  w.Buttons->setCurrentItem(w.Buttons->topLevelItem(row));
  QTest::keyClick(w.Buttons, key);
}

TUserSettings Read(const TMainForm& lobby) {
  TUserSettings s;
  // ReadSettings fills a fresh settings object with what the page shows.
  lobby.ReadSettings(s);
  return s;
}

// By the cases: nothing chosen gives 1280 x 1024 at 16 bits; the size texts are height first
// ("480x640" is 640 x 480); depth 8 becomes 16 with a note; Hardware off gives the raster path and
// on the automatic one; Windowed is the inverse of FullScreen.
TEST(GameChoices, TheVideoTabGivesTheModeTheWindowAndThePath) {
  const auto lobby = Lobby();
  Ui::TMainForm& w = lobby->Widgets();
  struct TCase {
    const char* size;   // item text of MonitorSize, "" for none
    const char* depth;  // item text of Delph
    bool fullScreen, hardware;
    TDisplayMode mode;
    TPath path;
    const char* note;
  } cases[] = {
      {"", "", true, true, {1280, 1024, 16}, TPath::Automatic, ""},  // nothing chosen
      {"480x640", "16", true, true, {640, 480, 16}, TPath::Automatic, ""},
      {"600x800", "32", false, false, {800, 600, 32}, TPath::Raster, ""},
      {"1024x768", "8", false, true, {1024, 768, 16}, TPath::Automatic, "Глубина 8 не поддерживается, будет 16"},
      {"1280x1024", "32", true, false, {1280, 1024, 32}, TPath::Raster, ""},
      {"", "8", true, true, {1280, 1024, 16}, TPath::Automatic, "Глубина 8 не поддерживается, будет 16"},
  };
  // Every case runs on the same page, so each sets all four controls and none is left over from
  // the previous case.
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.size) + " " + c.depth);
    Pick(w.MonitorSize, QString::fromUtf8(c.size));
    Pick(w.Delph, QString::fromUtf8(c.depth));
    w.FullScreen->setChecked(c.fullScreen);
    w.HardWare->setChecked(c.hardware);
    const TGameChoices choices = GameChoices(Read(*lobby), DefaultKeyAssigns());
    ASSERT_TRUE(choices.Settings.Mode);
    EXPECT_EQ(*choices.Settings.Mode, c.mode);
    EXPECT_EQ(choices.Presentation, (TQtPresenter::TOptions{!c.fullScreen, c.path}));
    EXPECT_EQ(w.VideoStatus->text(), QString::fromUtf8(c.note));
    // The note must be shown as plain text, not interpreted as markup.
    EXPECT_EQ(w.VideoStatus->textFormat(), Qt::PlainText);
  }
  // The texts stay as they are.
  EXPECT_EQ(w.MonitorSize->itemText(0), "480x640");
  // The size texts stay height first even though the mode is width by height.
  EXPECT_EQ(w.MonitorSize->itemText(1), "600x800");
}

TEST(GameChoices, TheChosenKeysJoinTheStoredOnes) {
  const auto lobby = Lobby();
  Ui::TMainForm& w = lobby->Widgets();
  const TKeyAssigns stored = DefaultKeyAssigns();
  using TSlots = std::array<std::int32_t, 4>;
  struct TCase {
    const char* how;
    Qt::Key left, right;  // typed on "Влево" and "Вправо"; Key_unknown keeps the row
    TSlots leftSlots, rightSlots;
  } cases[] = {
      {"the rows as they come", Qt::Key_unknown, Qt::Key_unknown, {'H', vk::Left, kPad4, 'A'}, {'L', vk::Right, kPad6, 'D'}},
      {"H and L", Qt::Key_H, Qt::Key_L, {'H', vk::Left, kPad4, 'H'}, {'L', vk::Right, kPad6, 'L'}},
      // A key turns one way only: L chosen for left leaves the right slots, and H the left.
      {"L and H swapped", Qt::Key_L, Qt::Key_H, {0, vk::Left, kPad4, 'L'}, {0, vk::Right, kPad6, 'H'}},
      {"L for left", Qt::Key_L, Qt::Key_D, {'H', vk::Left, kPad4, 'L'}, {0, vk::Right, kPad6, 'D'}},
      {"right arrow for left", Qt::Key_Right, Qt::Key_D, {'H', vk::Left, kPad4, vk::Right}, {'L', 0, kPad6, 'D'}},
      {"both arrows swapped", Qt::Key_Right, Qt::Key_Left, {'H', 0, kPad4, vk::Right}, {'L', 0, kPad6, vk::Left}},
      {"space and Q", Qt::Key_Space, Qt::Key_Q, {'H', vk::Left, kPad4, vk::Space}, {'L', vk::Right, kPad6, 'Q'}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.how);
    // Default restores the page's rows before each case, so every case starts from the same keys.
    QTest::mouseClick(w.Default, Qt::LeftButton);
    if (c.left != Qt::Key_unknown) TypeKey(w, 2, c.left);
    if (c.right != Qt::Key_unknown) TypeKey(w, 3, c.right);
    // Rows the game does not use change nothing.
    TypeKey(w, 0, Qt::Key_Z);
    TypeKey(w, 4, Qt::Key_X);
    // GameChoices merges the page's keys into the stored table; only the fourth slot of each state
    // is the chosen key, the other three are the fixed ones.
    const TKeyAssigns keys = *GameChoices(Read(*lobby), stored).Settings.Keys;
    EXPECT_EQ(keys[kLeft], c.leftSlots);
    EXPECT_EQ(keys[kRight], c.rightSlots);
    // Every state other than the two steering ones must come back exactly as stored.
    for (std::size_t s = 0; s < keys.size(); ++s) {
      if (s == kLeft || s == kRight) continue;
      EXPECT_EQ(keys[s], stored[s]) << "state " << s;
    }
  }
}

// Held keys and the gamepad through the game window's input, with Q and E chosen.
TEST_F(GameWindowFixture, TheChosenKeysSteerBesideTheFixedOnes) {
  struct TCase {
    const char* how;
    std::vector<std::uint8_t> keys;
    std::int32_t joystickX;
    bool left, right;
  } cases[] = {
      {"Q", {'Q'}, 0, true, false},
      {"E", {'E'}, 0, false, true},
      {"left arrow", {vk::Left}, 0, true, false},
      {"right arrow", {vk::Right}, 0, false, true},
      {"keypad 4", {kPad4}, 0, true, false},
      {"keypad 6", {kPad6}, 0, false, true},
      {"gamepad left", {}, -30000, true, false},
      {"gamepad right", {}, 30000, false, true},
      {"the stored H", {'H'}, 0, true, false},
      {"the stored L", {'L'}, 0, false, true},
      {"the unused rows' W", {'W'}, 0, false, false},
      {"Q and the right arrow", {'Q', vk::Right}, 0, true, true},
  };
  TUserSettings settings;
  settings.Keys[static_cast<std::size_t>(TMovement::Left)] = 'Q';
  settings.Keys[static_cast<std::size_t>(TMovement::Right)] = 'E';
  // Q and E are merged into the fixture's own table, so the fixed and stored keys keep steering
  // beside them.
  w.DxInput.Keyboard().Assigns = *GameChoices(settings, w.DxInput.Keyboard().Assigns).Settings.Keys;
  for (const bool direct : {true, false}) {  // keys by their place, and by the window system's codes
    input.OffersDirectInput = direct;
    // Direct input is asked for each round; OffersDirectInput decides whether the input reports
    // keys by scan code or by virtual key.
    w.DxInput.SetUseDirectInput(true);
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(c.how) + (direct ? " (by place)" : " (by code)"));
      // Both key states are cleared so no key from the previous case stays held.
      input.KeyboardState.fill(0);
      input.ScanCodes.fill(0);
      // Each key sets its virtual-key state and every scan code that maps to it, so either reading
      // path sees it held.
      for (std::uint8_t k : c.keys) {
        input.SetKey(k, true);
        for (int scan = 0; scan < 256; ++scan)
          if (ScanCodeToKey[static_cast<std::size_t>(scan)] == k) input.SetScanCode(static_cast<std::uint8_t>(scan), true);
      }
      // The gamepad's x axis is at ±30000 of a ±32767 range for the gamepad cases, centred
      // otherwise; the other two axes stay centred and no button is pressed.
      input.Joysticks[0] = TJoystickReading{{c.joystickX, -32767, 32767}, {0, -32767, 32767}, {0, -32767, 32767}, 0};
      w.DxInput.Poll();
      EXPECT_EQ(w.DxInput.CurrentStates.Contains(InputState::InputLeft), c.left);
      EXPECT_EQ(w.DxInput.CurrentStates.Contains(InputState::InputRight), c.right);
    }
  }
}

// Collects every error reported through the error sink while it lives, and puts back an empty sink
// when it goes, so later tests are not affected.
struct TErrors {
  QStringList errors;
  TErrors() { SetErrorSink([this](const QString& e) { errors << e; }); }
  ~TErrors() { SetErrorSink({}); }
};

TEST(GameChoices, AWindowedGameIsAFramedWindowOfTheModeInTheMiddleOfTheLobbysScreen) {
  TErrors capture;
  QWidget lobby;
  TGameForm game(&lobby);
  TUserSettings settings;
  settings.VideoSizeItem = 0;   // "480x640"
  settings.VideoDepthItem = 2;  // "32"
  settings.FullScreen = false;
  settings.Hardware = false;
  settings.Keys[static_cast<std::size_t>(TMovement::Left)] = 'Q';
  // Item 0 is "480x640" and item 2 is "32", so the window should be 640 x 480 at 32 bits; Hardware
  // off gives the raster path.
  ApplyChoices(game, settings);
  game.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&game));
  EXPECT_FALSE(game.windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_FALSE(game.isFullScreen());
  const QRect free = lobby.screen()->availableGeometry();
  // The window is centred in the screen's free area: a free area of 1920 x 1080 at the origin puts
  // it at (640, 300).
  EXPECT_EQ(game.geometry(), QRect(free.left() + (free.width() - 640) / 2, free.top() + (free.height() - 480) / 2, 640, 480));
  EXPECT_EQ(game.DXDraw().SurfaceWidth(), 640);
  EXPECT_EQ(game.DXDraw().SurfaceHeight(), 480);
  ASSERT_NE(game.DXDraw().BackSurface(), nullptr);
  EXPECT_EQ(game.DXDraw().BackSurface()->PixelFormat().BitCount, 32);
  EXPECT_EQ(game.Presenter().Options().Path, TPath::Raster);
  EXPECT_FALSE(game.Presenter().UsesOpenGL());

  // The window's own keys: the chosen one, the stored H, the arrow and the keypad turn left.
  struct TCase {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool left;
  } cases[] = {{Qt::Key_Q, {}, true}, {Qt::Key_Left, {}, true}, {Qt::Key_4, Qt::KeypadModifier, true}, {Qt::Key_H, {}, true},
               {Qt::Key_L, {}, false}};
  for (const TCase& c : cases) {
    // Each key is pressed, polled and released before the next, so only one key is ever held.
    QTest::keyPress(&game, c.key, c.modifiers);
    game.DxInput().Poll();
    EXPECT_EQ(game.DxInput().CurrentStates.Contains(InputState::InputLeft), c.left) << c.key;
    QTest::keyRelease(&game, c.key, c.modifiers);
  }

  // Closing it still closes the lobby, and so the program.
  lobby.show();
  game.close();
  EXPECT_FALSE(lobby.isVisible());
  EXPECT_TRUE(capture.errors.isEmpty()) << capture.errors.join('\n').toStdString();
}

TEST(GameChoices, AWindowLargerThanTheScreenKeepsItsCornerOnTheScreen) {
  QWidget lobby;
  TGameForm game(&lobby);
  TUserSettings settings;
  settings.FullScreen = false;  // 1280 x 1024
  ApplyChoices(game, settings);
  const QRect free = lobby.screen()->availableGeometry();
  EXPECT_EQ(game.size(), QSize(1280, 1024));
  // std::max keeps the corner inside the free area: on a free area of 1024 x 768 at the origin,
  // (1024 - 1280) / 2 = -128 becomes 0.
  EXPECT_EQ(game.pos().x(), std::max(free.left(), free.left() + (free.width() - 1280) / 2));
  EXPECT_EQ(game.pos().y(), std::max(free.top(), free.top() + (free.height() - 1024) / 2));
}

// A folder with a map, made the working directory (where the lobby lists maps) while it lives.
class TMapsHere {
 public:
  // The folder is named by the process id and removed first, so a leftover from an earlier run
  // cannot change the map list; the destructor returns to the old working directory before
  // removing the folder.
  TMapsHere() {
    old_ = fs::current_path();
    root_ = fs::temp_directory_path() / ("quellrun_choices_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "maps");
    std::ofstream(root_ / "maps" / "duo.map") << "3\n2\nA  A\n    \n####\n";
    fs::current_path(root_);
  }
  ~TMapsHere() {
    fs::current_path(old_);
    fs::remove_all(root_);
  }

 private:
  fs::path old_, root_;
};

// The page is changed after the game is made but before it starts, so the expectations show the
// choices are read at the start: "600x800" gives 800 x 600, the depth left unchosen gives 16 bits,
// and the keypress on row 2 gives Q as the left key's chosen slot.
TEST(GameChoices, AreReadFromThePageWhenTheGameStarts) {
  TErrors capture;
  TMapsHere maps;
  const auto windows = BuildProgramWindows({[] { return true; }, 0});
  ASSERT_TRUE(windows);
  Ui::TMainForm& w = windows->Lobby->Widgets();
  windows->Lobby->show();
  Pick(w.Maps, "duo.map");
  w.ServerName->setText("Дуэль");
  Pick(w.ColorBox, "Красный");
  QTest::mouseClick(w.Make, Qt::LeftButton);
  ASSERT_TRUE(w.Start->isEnabled());
  // Changed while the game waits for its players.
  Pick(w.MonitorSize, "600x800");
  w.FullScreen->setChecked(false);
  TypeKey(w, 2, Qt::Key_Q);
  w.SoundOn->setChecked(false);
  w.Volume->setValue(40);
  QTest::mouseClick(w.Start, Qt::LeftButton);
  TGameForm& game = *windows->Game;
  ASSERT_TRUE(game.isVisible());
  EXPECT_FALSE(windows->Lobby->isVisible());
  EXPECT_EQ(game.size(), QSize(800, 600));
  EXPECT_FALSE(game.windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(game.DXDraw().SurfaceWidth(), 800);
  EXPECT_EQ(game.DXDraw().Display().BitCount(), 16);
  EXPECT_EQ(game.DxInput().Keyboard().Assigns[kLeft][KeySlotChosen], 'Q');
  EXPECT_NE(game.Game().LocalVehicle(), nullptr);
  EXPECT_FALSE(game.Sound().Enabled());
  EXPECT_EQ(game.Sound().Volume(), 40);
  // With sound switched off, starting the game leaves the sound closed rather than opening an
  // output.
  EXPECT_EQ(game.Sound().State(), TGameSound::TState::Closed);  // sound that is off opens nothing
  EXPECT_TRUE(capture.errors.isEmpty()) << capture.errors.join('\n').toStdString();
}

}  // namespace

// Supplies the test program's main, shared by the app tests.
QUELLRUN_APP_TEST_MAIN()
