// app_captions_test.cpp -- the captions the window system shows for the program's windows,
// read back from a real X server (Xvfb): exactly the windows' own titles, nothing appended.
#include <QMessageBox>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

#include "app/application.h"
#include "app/chat_form.h"
#include "app/emulate.h"
#include "app/game_form.h"
#include "app/main_form.h"

namespace {

// The caption the X server holds for a window.
QString Caption(const QWidget& window) {
  QProcess xdotool;
  xdotool.start("xdotool", {"getwindowname", QString::number(window.winId())});
  xdotool.waitForFinished(5000);
  return QString::fromUtf8(xdotool.readAllStandardOutput()).trimmed();
}

TEST(Captions, EveryWindowShowsExactlyItsTitle) {
  TMainForm lobby(TMainForm::TOptions{[] { return true; }, 0});
  TGameForm game(&lobby);
  TEmulate emulator([](const std::string&, const QString&) {});
  TChatForm chat([] { return QString(); }, [](const std::string&) {});
  for (QWidget* w : std::initializer_list<QWidget*>{&lobby, &emulator, &chat}) w->show();
  QCoreApplication::processEvents();
  EXPECT_EQ(Caption(lobby), "Вход в игру Quellrun");
  EXPECT_EQ(Caption(emulator), "Эмулятор мессагов");
  EXPECT_EQ(Caption(chat), "ЛС чат игроков Quellrun");
}

TEST(Captions, TheStartUpFailureBoxIsCalledError) {
  QString caption;
  QTimer::singleShot(200, [&] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible()) {
        caption = Caption(*box);
        box->accept();
      }
  });
  TMainForm lobby(TMainForm::TOptions{[] { return false; }, 0});
  EXPECT_EQ(caption, "Ошибка");
}

}  // namespace

// Runs the tests on a private X server of their own.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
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
