// SPDX-License-Identifier: GPL-3.0-or-later
// app_captions_test.cpp -- the captions the window system shows for the program's windows,
// read back from a real X server (Xvfb): exactly the windows' own titles, nothing appended.
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QProcess>

#include <gtest/gtest.h>

#include <memory>

#include "app/program/application.h"
#include "app/program/program_windows.h"
#include "message_box_watch.h"
#include "scratch_config.h"

using namespace quellrun;

namespace {

// The caption the X server holds for a window, once it holds one (the program's requests
// reach the server as its event loop runs); empty when none came within 10 s.
QString Caption(const QWidget& window) {
  QDeadlineTimer deadline(10000);
  do {
    QCoreApplication::processEvents();
    QProcess xdotool;
    xdotool.start("xdotool", {"getwindowname", QString::number(window.winId())});
    xdotool.waitForFinished(5000);
    const QString caption = QString::fromUtf8(xdotool.readAllStandardOutput()).trimmed();
    if (!caption.isEmpty()) return caption;
  } while (!deadline.hasExpired());
  return {};
}

TEST(Captions, EveryWindowShowsExactlyItsTitle) {
  const std::unique_ptr<TProgramWindows> windows = BuildProgramWindows({[] { return true; }, 0});
  ASSERT_TRUE(windows);
  for (QWidget* w : std::initializer_list<QWidget*>{windows->Lobby.get(), windows->Emulator.get(), windows->Chat.get()})
    w->show();
  EXPECT_EQ(Caption(*windows->Lobby), "Вход в игру Quellrun");
  EXPECT_EQ(Caption(*windows->Emulator), "Эмулятор мессагов");
  EXPECT_EQ(Caption(*windows->Chat), "ЛС чат игроков Quellrun");
}

TEST(Captions, TheStartUpFailureBoxIsCalledError) {
  QString caption;
  TMessageBoxWatch watch([&](QMessageBox& box) {
    caption = Caption(box);
    return true;
  });
  TMainForm lobby(TMainForm::TOptions{[] { return false; }, 0});
  EXPECT_TRUE(watch.Answered());
  EXPECT_EQ(caption, "Ошибка");
}

}  // namespace

// Runs the tests on a private X server of their own.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  TScratchConfigHome config;
  QProcess xvfb;
  xvfb.start("Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1024x768x24"});
  QByteArray display;
  if (xvfb.waitForStarted(5000))
    while (!display.contains('\n') && xvfb.waitForReadyRead(10000)) display += xvfb.readAllStandardOutput();
  if (display.trimmed().isEmpty()) {
    std::puts("Xvfb is not available: the caption tests need an X server");
    return 0;
  }
  qputenv("DISPLAY", ":" + display.trimmed());
  qputenv("QT_QPA_PLATFORM", "xcb");
  int result = 0;
  {
    TApplication app(argc, argv);
    result = RUN_ALL_TESTS();
  }
  xvfb.terminate();
  xvfb.waitForFinished(5000);
  return result;
}
