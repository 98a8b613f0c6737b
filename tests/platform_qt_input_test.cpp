// SPDX-License-Identifier: GPL-3.0-or-later
// platform_qt_input_test.cpp -- the Qt platform layer of the input and the frame timer: key
// tables from key events, the foreground window, the idle slot and the clock.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QWidget>

#include "engine/input/dx_input.h"
#include "engine/timer/dx_timer.h"
#include "platform/qt/qt_app_events.h"
#include "platform/qt/qt_input.h"

using namespace quellrun;

namespace {

TEST(QtKeyCodes, QtKeysGiveTheirVirtualKeyCodes) {
  struct Case {
    int key;
    bool keypad;
    int vk;
  };
  const Case cases[] = {
      {Qt::Key_H, false, 0x48},         {Qt::Key_L, false, 0x4C},
      // The arrows, on their own block and on the keypad without Num Lock.
      {Qt::Key_Left, false, 0x25},      {Qt::Key_Up, false, 0x26},
      {Qt::Key_Right, false, 0x27},     {Qt::Key_Down, false, 0x28},
      {Qt::Key_Left, true, 0x25},       {Qt::Key_Up, true, 0x26},
      {Qt::Key_Right, true, 0x27},      {Qt::Key_Down, true, 0x28},
      {Qt::Key_4, true, 0x64},
      {Qt::Key_6, true, 0x66},          {Qt::Key_8, true, 0x68},
      {Qt::Key_2, true, 0x62},          {Qt::Key_4, false, 0x34},
      {Qt::Key_Space, false, 0x20},     {Qt::Key_Return, false, 0x0D},
      {Qt::Key_Enter, true, 0x0D},      {Qt::Key_F2, false, 0x71},
      {Qt::Key_Escape, false, 0x1B},    {Qt::Key_Delete, false, 0x2E},
      {Qt::Key_Apostrophe, false, 0xDE}, {Qt::Key_Period, false, 0xBE},
      {Qt::Key_Period, true, 0x6E},     {Qt::Key_Semicolon, false, 0xBA},
      {Qt::Key_BracketLeft, false, 0xDB}, {Qt::Key_Backslash, false, 0xDC},
      {Qt::Key_Asterisk, true, 0x6A},   {Qt::Key_Exclam, false, 0x31},
      {0x0420 /* Cyrillic Er */, false, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VirtualKeyFromQtKey(c.key, c.keypad), c.vk) << std::hex << c.key << " " << c.keypad;
}

TEST(QtKeyCodes, LinuxKeyCodesGiveTheKeyboardsScanCodes) {
  struct Case {
    std::uint32_t linux_code;
    int scan;
  };
  const Case cases[] = {{1, 1},     {35, 35},   {40, 40},   {75, 75},   {88, 88},
                        {96, 156},  {103, 200}, {105, 203}, {106, 205}, {108, 208},
                        {111, 211}, {125, 219}, {0, 0},     {89, 0},    {240, 0}};
  for (const Case& c : cases) EXPECT_EQ(ScanCodeFromLinuxKey(c.linux_code), c.scan) << c.linux_code;
  // Through the keyboard's table each arrow gives its own key; the apostrophe is no arrow.
  const Case keys[] = {{105, 0x25}, {103, 0x26}, {106, 0x27}, {108, 0x28}, {40, 0xDE}};
  for (const Case& c : keys) EXPECT_EQ(ScanCodeToKey[ScanCodeFromLinuxKey(c.linux_code)], c.scan) << c.linux_code;
}

struct QtInputFixture : ::testing::Test {
  void SetUp() override {
      platform = std::make_unique<TQtInputPlatform>();
    activation = std::make_unique<TQtActivation>();
    window = std::make_unique<QWidget>();
    window->resize(200, 150);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }
  void TearDown() override {
    window.reset();
    activation.reset();
    platform.reset();
  }
  std::unique_ptr<TQtInputPlatform> platform;
  std::unique_ptr<TQtActivation> activation;
  std::unique_ptr<QWidget> window;
};

TEST_F(QtInputFixture, KeyEventsFillTheKeyCodeTable) {
  TKeyTable keys;
  QTest::keyPress(window.get(), Qt::Key_Left);
  QTest::keyPress(window.get(), Qt::Key_4, Qt::KeypadModifier);
  platform->GetKeyboardState(keys);
  EXPECT_EQ(keys[0x25], 0x80);
  EXPECT_EQ(keys[0x64], 0x80);
  QTest::keyRelease(window.get(), Qt::Key_Left);
  platform->GetKeyboardState(keys);
  EXPECT_EQ(keys[0x25], 0);
  EXPECT_EQ(keys[0x64], 0x80);
  QTest::keyRelease(window.get(), Qt::Key_4, Qt::KeypadModifier);
  platform->GetKeyboardState(keys);
  EXPECT_EQ(keys[0x64], 0);
}

TEST_F(QtInputFixture, GameInputSteersFromTheWindowsKeys) {
  TQtFormComponent form(window.get());
  ASSERT_NE(form.FormWindow(), 0u);
  EXPECT_EQ(form.FormWindow(), QtWindowHandle(window->windowHandle()));
  EXPECT_EQ(platform->ForegroundWindow(), form.FormWindow());
  TDXInput input(&form, *platform, *activation);
  input.Loaded();  // on this platform without key positions: the key-code path
  QTest::keyPress(window.get(), Qt::Key_L);
  input.Poll();
  EXPECT_TRUE(input.CurrentStates.Contains(InputState::InputRight));
  QTest::keyPress(window.get(), Qt::Key_Apostrophe);
  QTest::keyRelease(window.get(), Qt::Key_L);
  input.Poll();
  EXPECT_TRUE(input.CurrentStates.Empty());  // the apostrophe key steers nothing
  QTest::keyRelease(window.get(), Qt::Key_Apostrophe);

  // Another window in the foreground: nothing is read.
  QTest::keyPress(window.get(), Qt::Key_H);
  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  EXPECT_NE(platform->ForegroundWindow(), form.FormWindow());
  input.Poll();
  EXPECT_TRUE(input.CurrentStates.Empty());
}

TEST(QtAppEvents, IdleSlotRunsWhileTheQueueIsEmptyUntilCleared) {
  TQtIdleHook idle;
  int calls = 0;
  idle.SetIdleHandler(&calls, [&] {
    ++calls;
    return false;
  });
  EXPECT_TRUE(QTest::qWaitFor([&] { return calls > 10; }, 10000));  // called again and again
  idle.ClearIdleHandler(&calls);
  const int after = calls;
  QTest::qWait(20);
  EXPECT_EQ(calls, after);

  // A handler that reports its work done waits for the next event.
  int done_calls = 0;
  idle.SetIdleHandler(&done_calls, [&] {
    ++done_calls;
    return true;
  });
  EXPECT_TRUE(QTest::qWaitFor([&] { return done_calls >= 1; }, 10000));
  QTest::qWait(20);
  EXPECT_LT(done_calls, 5);  // not busy: only events brought it back
}

TEST(QtAppEvents, FrameTimerTicksFromTheEventLoop) {
  TQtClock clock;
  TQtIdleHook idle;
  TQtActivation activation;
  TDXTimer timer(clock, idle, activation);
  timer.SetActiveOnly(false);  // no window here to make the application active
  timer.SetInterval(0);
  int ticks = 0;
  long long lag_sum = 0;
  timer.OnTimer = [&](TCustomDXTimer&, int lag) {
    ++ticks;
    lag_sum += lag;
  };
  QElapsedTimer elapsed;
  elapsed.start();
  timer.Loaded();
  EXPECT_TRUE(QTest::qWaitFor([&] { return ticks > 5; }, 10000));
  timer.StopTicking();
  // Each lag counts at least 1, so the sum may run ahead of the clock by the ticks.
  EXPECT_LE(lag_sum, elapsed.elapsed() + ticks + 2);
  const std::uint32_t a = clock.Milliseconds();
  QTest::qWait(20);
  EXPECT_GE(clock.Milliseconds() - a, 19u);
}

}  // namespace

// The tests need a Qt application around the whole run.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
