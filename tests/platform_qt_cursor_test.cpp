// SPDX-License-Identifier: GPL-3.0-or-later
// platform_qt_cursor_test.cpp -- the cursor as the game window reads it: in the window's
// client pixels while over the window, unknown anywhere else.
#include <QCursor>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include "app_test_main.h"
#include "platform/qt/qt_cursor.h"

using namespace quellrun;

namespace {

TEST(QtCursor, ReadInTheWindowAndUnknownOutsideIt) {
  QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
  window.setGeometry(100, 80, 200, 150);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  TQtCursor cursor(&window);
  const QPoint origin = window.mapToGlobal(QPoint(0, 0));
  struct TCase {
    QPoint at;  // in the window's pixels
    std::optional<TPoint> read;
  } cases[] = {
      {{0, 0}, TPoint{0, 0}},         {{199, 149}, TPoint{199, 149}}, {{57, 33}, TPoint{57, 33}},
      {{-1, 20}, std::nullopt},       {{200, 20}, std::nullopt},      {{20, -1}, std::nullopt},
      {{20, 150}, std::nullopt},      {{-90, -70}, std::nullopt},
  };
  for (const TCase& c : cases) {
    QCursor::setPos(window.screen(), origin + c.at);
    ASSERT_EQ(QCursor::pos(window.screen()), origin + c.at) << "this platform cannot place the cursor";
    EXPECT_EQ(cursor.CursorPos(), c.read) << c.at.x() << "," << c.at.y();
  }
}

}  // namespace

QUELLRUN_APP_TEST_MAIN()
