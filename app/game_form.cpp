// game_form.cpp -- the game window's shell and its stored layout.
#include "app/game_form.h"

#include <QCloseEvent>

#include "app/error_reporter.h"
#include "assets/embedded_assets.h"
#include "game/game_form_layout.h"

using namespace quellrun;

// Initialisers run in member declaration order, and `form_`, `presenter_`, `input_platform_` and
// `activation_` are declared before the four owned components, so the addresses passed here
// already point at constructed members.
TGameForm::TGameForm(QWidget* lobby)
    : lobby_(lobby),
      draw_(std::make_unique<TDXDraw>(&form_, &presenter_)),
      input_(std::make_unique<TDXInput>(&form_, input_platform_, activation_)),
      main_(std::make_unique<TDXImageList>(&form_)),
      wall_(std::make_unique<TDXImageList>(&form_)) {
  setWindowTitle(QStringLiteral("Quellrun"));
  Guarded([&] {
    // The four components are filled from the built-in layout in this order: display, input, main
    // images, wall images; assets::Find is the lookup that layout reading uses.
    LoadBuiltInGameFormLayout(assets::Find, {draw_.get(), input_.get(), main_.get(), wall_.get()});
  });
}

TGameForm::~TGameForm() = default;

void TGameForm::Start(std::int32_t, std::int32_t, std::int32_t, const QString&) {}

void TGameForm::closeEvent(QCloseEvent* e) {
  e->accept();
  // Closing the game window also closes the lobby window given at construction; a null lobby is
  // skipped.
  if (lobby_) lobby_->close();
}
