// app_game_form_test.cpp -- the game window reads its stored layout when it is created.
#include <QWidget>

#include "app/error_reporter.h"
#include "app/game_form.h"
#include "app_test_main.h"

namespace {

TEST(GameForm, CreationLoadsPicturesAndKeysFromTheStoredLayout) {
  QStringList errors;
  SetErrorSink([&](const QString& e) { errors << e; });
  QWidget lobby;
  TGameForm game(&lobby);
  EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
  EXPECT_EQ(game.Main().Items().Count(), 10);
  EXPECT_EQ(game.Wall().Items().Count(), 33);
  EXPECT_EQ(game.Main().Items().FindByName("Boom").NumPatterns(), 18);
  EXPECT_FALSE(game.isVisible());
  SetErrorSink({});
}

TEST(GameForm, ClosingTheGameWindowClosesTheLobby) {
  QWidget lobby;
  lobby.show();
  TGameForm game(&lobby);
  game.show();
  game.close();
  EXPECT_FALSE(lobby.isVisible());
}

}  // namespace

QUELLRUN_APP_TEST_MAIN()
