// SPDX-License-Identifier: GPL-3.0-or-later
// app_game_form_test.cpp -- the game window's shell: the stored layout read at creation, the
// display started when first shown, failures reported once, and the ways to close it.
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include "app/program/error_reporter.h"
#include "app/game/game_form.h"
#include "game/maps/map_facts.h"
#include "net/datagram_socket.h"
#include "app_test_main.h"

using namespace quellrun;

namespace {

// Routes every reported error into `errors` while it lives; the destructor sets an empty sink so
// later reports do not reach a destroyed object. Each test builds it before the form, so errors
// raised during construction are caught too.
struct ErrorCapture {
  QStringList errors;
  ErrorCapture() {
    SetErrorSink([this](const QString& e) { errors << e; });
  }
  ~ErrorCapture() { SetErrorSink({}); }
};

// Construction alone reads the stored layout: 10 main items, 33 wall items, and 18 patterns for
// "Boom". The frame timer runs, but the display is not started until the window is shown.
TEST(GameForm, CreationLoadsPicturesAndKeysFromTheStoredLayout) {
  ErrorCapture capture;
  QWidget lobby;
  TGameForm game(&lobby);
  EXPECT_TRUE(capture.errors.isEmpty()) << capture.errors.join('\n').toStdString();
  EXPECT_EQ(game.Main().Items().Count(), 10);
  EXPECT_EQ(game.Wall().Items().Count(), 33);
  EXPECT_EQ(game.Main().Items().FindByName("Boom").NumPatterns(), 18);
  EXPECT_FALSE(game.isVisible());
  EXPECT_TRUE(game.Game().DXTimer1.Running());
  EXPECT_FALSE(game.DXDraw().Started());
}

// The display is started on show with the 1280 x 1024 mode, and the window takes the lobby's
// screen geometry. Hiding and showing again keeps the same back-surface pointer, which shows the
// start ran once.
TEST(GameForm, ShowingStartsTheDisplayOnceOnTheFullScreenMode) {
  ErrorCapture capture;
  QWidget lobby;
  TGameForm game(&lobby);
  game.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&game));
  EXPECT_TRUE(game.DXDraw().Initialized());
  EXPECT_EQ(game.DXDraw().SurfaceWidth(), 1280);
  EXPECT_EQ(game.DXDraw().SurfaceHeight(), 1024);
  EXPECT_TRUE(game.Presenter().HasView());  // raster here: Qt's offscreen platform has no OpenGL
  EXPECT_EQ(game.geometry(), lobby.screen()->geometry());
  TDirectDrawSurface* surface = game.DXDraw().BackSurface();
  game.hide();
  game.show();
  EXPECT_EQ(game.DXDraw().BackSurface(), surface);  // not started again
  EXPECT_TRUE(capture.errors.isEmpty()) << capture.errors.join('\n').toStdString();
}

// A 24-bit mode is not offered, so the start fails. After two shows and waits, exactly one error
// is captured, the display stays unstarted, and the centre pixel is black.
TEST(GameForm, AFailedStartIsReportedOnceAndTheWindowStaysBlack) {
  ErrorCapture capture;
  QWidget lobby;
  TGameSettings settings;
  settings.Mode = TDisplayMode{1280, 1024, 24};  // no 24-bit mode is offered
  TGameForm game(&lobby, settings);
  game.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&game));
  QTest::qWait(100);  // frame ticks run meanwhile and draw nothing
  game.hide();
  game.show();
  QTest::qWait(50);
  EXPECT_EQ(capture.errors, QStringList{"Display mode cannot be changed (1280x1024 24bit)"});
  EXPECT_FALSE(game.DXDraw().Started());
  const QImage shown = game.grab().toImage();
  EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::black));
}

// The map directory is pointed at an empty temporary folder and set back at the end. A missing
// name gives "File not found", and a name leaving the folder is refused by name. The window stays
// visible with no local vehicle.
TEST(GameForm, MapErrorsAreReportedOnceAndTheWindowPlaysOn) {
  ErrorCapture capture;
  QTemporaryDir folder;
  const std::string old = MapDirectory();
  SetMapDirectory(folder.path().toStdString());
  QWidget lobby;
  TGameForm game(&lobby);
  game.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&game));
  game.Start(0, 64, 64, QStringLiteral("absent.map"));
  game.Start(0, 64, 64, QStringLiteral("../absent.map"));
  QTest::qWait(100);  // frames go on
  EXPECT_EQ(capture.errors, (QStringList{"File not found",
                                         "Map file name refused (not a file in the maps folder): ../absent.map"}));
  EXPECT_TRUE(game.isVisible());
  EXPECT_EQ(game.Game().LocalVehicle(), nullptr);
  SetMapDirectory(old);
}

// `holder` takes the arena's port first, so the game plays without an arena (null) and its notice
// must contain "21667". No error is reported.
TEST(GameForm, AnArenaWhosePortIsTakenIsPlayedAloneAndTheScreenSaysSo) {
  ErrorCapture capture;
  TDatagramSocket holder;  // another game window still holds the arena's port
  ASSERT_TRUE(holder.Open(kArenaPort));
  QWidget lobby;
  TGameForm game(&lobby);
  game.StartArenaClient(1, "Гость", 0x7F000001, TArenaInvitation{7, 0, TArenaKeyPair::Make().Public});
  EXPECT_EQ(game.Game().Arena(), nullptr);
  EXPECT_NE(game.Game().Notice().find("21667"), std::string::npos) << game.Game().Notice();
  EXPECT_TRUE(capture.errors.isEmpty()) << capture.errors.join('\n').toStdString();
}

TEST(GameForm, ClosingTheGameWindowClosesTheLobby) {
  struct Case {
    const char* how;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  };
  // Each case gets a fresh lobby and game. `Qt::Key_unknown` marks the case that calls `close()`
  // instead of sending a key.
  for (const Case& c : {Case{"close", Qt::Key_unknown, {}}, Case{"Escape", Qt::Key_Escape, {}},
                        Case{"Alt+F4", Qt::Key_F4, Qt::AltModifier}}) {
    QWidget lobby;
    lobby.show();
    TGameForm game(&lobby);
    game.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&game));
    if (c.key == Qt::Key_unknown)
      game.close();
    else
      QTest::keyClick(&game, c.key, c.modifiers);
    EXPECT_FALSE(game.isVisible()) << c.how;
    EXPECT_FALSE(lobby.isVisible()) << c.how;
  }
  // Other keys are the game's.
  QWidget lobby;
  lobby.show();
  TGameForm game(&lobby);
  game.show();
  QTest::keyClick(&game, Qt::Key_F4);
  QTest::keyClick(&game, Qt::Key_Left);
  EXPECT_TRUE(game.isVisible());
}

}  // namespace

QUELLRUN_APP_TEST_MAIN()
