// game_form.h -- the full-screen game window. Closing it ends the program.
#pragma once
#include <QString>
#include <QWidget>

#include <cstdint>

class TGameForm : public QWidget {
  Q_OBJECT
 public:
  explicit TGameForm(QWidget* lobby);

  // Starts the game on map `map_name` (a file in maps/) with the player's colour index and
  // start position in pixels.
  void Start(std::int32_t colour, std::int32_t x, std::int32_t y, const QString& map_name);

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  QWidget* lobby_;
};
