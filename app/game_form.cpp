// game_form.cpp -- the game window's shell.
#include "app/game_form.h"

#include <QCloseEvent>

TGameForm::TGameForm(QWidget* lobby) : lobby_(lobby) {
  setWindowTitle(QStringLiteral("Quellrun"));
}

void TGameForm::Start(std::int32_t, std::int32_t, std::int32_t, const QString&) {}

void TGameForm::closeEvent(QCloseEvent* e) {
  e->accept();
  if (lobby_) lobby_->close();
}
