// SPDX-License-Identifier: GPL-3.0-or-later
// map_preview.h -- the lobby's map preview: one pixel per tile, stretched into its area.
#pragma once
#include <QColor>
#include <QImage>
#include <QRect>
#include <QWidget>

#include "game/maps/map_file.h"

namespace quellrun {

// The image `MapPrev` of the host's page. It holds a 24-bit picture, shows it stretched
// to fill its area with the proportions kept, from the top-left corner, and draws it
// transparent: every pixel of the colour of the picture's bottom-left pixel lets the
// parent panel show through. It starts with the stored 129 x 129 black picture, which is
// therefore wholly transparent.
class TMapPreview : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kStoredSide = 129;
  static constexpr int kAreaSide = 128;
  static inline const QColor kSpawnColour{0, 128, 0};
  static inline const QColor kWallColour{166, 202, 240};
  static inline const QColor kBlankColour{0, 0, 0};

  explicit TMapPreview(QWidget* parent = nullptr);

  // Redraws the picture from the lobby's reading of a map: the picture takes the map's
  // size, is filled black, then spawn tiles turn green and wall tiles light blue.
  void ShowMap(const quellrun::TLobbyMap& map);

  const QImage& Picture() const { return picture_; }
  void SetPicture(const QImage& picture);

  // Where the picture lands inside the widget: proportional, at the top-left. Empty for
  // a picture without pixels.
  QRect TargetRect() const;

  QSize sizeHint() const override { return {kAreaSide, kAreaSide}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage picture_;  // Format_RGB888
  QImage shown_;    // ARGB32 copy with the transparent colour cleared
};

}  // namespace quellrun
