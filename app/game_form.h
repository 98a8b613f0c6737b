// game_form.h -- the full-screen game window: its display, input and image lists are read
// from the built-in stored layout when the window is created. Closing it ends the program.
#pragma once
#include <QString>

#include <cstdint>
#include <memory>

#include "engine/dx_draw.h"
#include "engine/dx_input.h"
#include "engine/image_list.h"
#include "platform/qt/dx_form.h"
#include "platform/qt/qt_app_events.h"
#include "platform/qt/qt_input.h"

class TGameForm : public quellrun::TDXForm {
  Q_OBJECT
 public:
  explicit TGameForm(QWidget* lobby);
  ~TGameForm() override;

  // Starts the game on map `map_name` (a file in maps/) with the player's colour index and
  // start position in pixels.
  void Start(std::int32_t colour, std::int32_t x, std::int32_t y, const QString& map_name);

  // The window's stored components.
  quellrun::TDXDraw& DXDraw() { return *draw_; }
  quellrun::TDXInput& DxInput() { return *input_; }
  quellrun::TDXImageList& Main() { return *main_; }
  quellrun::TDXImageList& Wall() { return *wall_; }

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  QWidget* lobby_;
  quellrun::TQtFormComponent form_{this};
  // Frames go nowhere until the window has a presentation of its own.
  quellrun::TNullDXDrawPresenter presenter_;
  quellrun::TQtInputPlatform input_platform_;
  quellrun::TQtActivation activation_;
  std::unique_ptr<quellrun::TDXDraw> draw_;
  std::unique_ptr<quellrun::TDXInput> input_;
  std::unique_ptr<quellrun::TDXImageList> main_;
  std::unique_ptr<quellrun::TDXImageList> wall_;
};
