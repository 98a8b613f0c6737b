// SPDX-License-Identifier: GPL-3.0-or-later
// dx_form_test.cpp -- game windows: their own taskbar entry, the live count, minimising.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWindow>

#include "platform/qt/dx_form.h"

using namespace quellrun;

namespace {

// Although it is built with an owner, the form must stay a top-level window whose native handle
// has no transient parent, so it gets a taskbar entry of its own. LiveCount goes up with each form
// constructed and back down as each is destroyed.
TEST(DXForm, StandsAloneInTheTaskbarEvenWithAnOwner) {
  QWidget owner;
  owner.show();
  {
    TDXForm form(&owner);
    EXPECT_EQ(TDXForm::LiveCount(), 1);
    EXPECT_TRUE(form.isWindow());
    EXPECT_EQ(form.windowType(), Qt::Window);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_NE(form.windowHandle(), nullptr);
    EXPECT_EQ(form.windowHandle()->transientParent(), nullptr);
    TDXForm second;
    EXPECT_EQ(TDXForm::LiveCount(), 2);
  }
  EXPECT_EQ(TDXForm::LiveCount(), 0);
}

TEST(DXForm, MinimiseCommandMinimises) {
  TDXForm form;
  form.showFullScreen();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  form.MinimizeCommand();
  // The minimise request can arrive through the event loop, so the test waits briefly before it
  // reads the window state.
  QTest::qWait(10);
  EXPECT_TRUE(form.windowState().testFlag(Qt::WindowMinimized));
  EXPECT_TRUE(form.isMinimized());
}

}  // namespace

// The tests need a Qt application around the whole run.
int main(int argc, char** argv) {
  // Offscreen is chosen only when the environment leaves the platform unset, so a run can still
  // ask for a real one. It has to be set before QApplication is constructed.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
