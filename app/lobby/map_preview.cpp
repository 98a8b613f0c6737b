// SPDX-License-Identifier: GPL-3.0-or-later
// map_preview.cpp -- the lobby's map preview: one pixel per tile, stretched into its area.
#include "app/lobby/map_preview.h"

#include <QPainter>

#include <algorithm>

namespace quellrun {

TMapPreview::TMapPreview(QWidget* parent) : QWidget(parent) {
  // The widget fills no background of its own: the panel shows through transparent pixels.
  QImage stored(kStoredSide, kStoredSide, QImage::Format_RGB888);
  stored.fill(kBlankColour);
  SetPicture(stored);
}

void TMapPreview::ShowMap(const quellrun::TLobbyMap& map) {
  QImage picture(map.Width, map.Height, QImage::Format_RGB888);
  picture.fill(kBlankColour);
  for (int row = 0; row < map.Height; ++row) {
    for (int column = 0; column < map.Width; ++column) {
      switch (map.At(column, row)) {
        case quellrun::TTileKind::Spawn: picture.setPixelColor(column, row, kSpawnColour); break;
        case quellrun::TTileKind::Wall: picture.setPixelColor(column, row, kWallColour); break;
        case quellrun::TTileKind::Blank: break;
      }
    }
  }
  SetPicture(picture);
}

void TMapPreview::SetPicture(const QImage& picture) {
  picture_ = picture.isNull() ? QImage() : picture.convertToFormat(QImage::Format_RGB888);
  shown_ = QImage();
  if (!picture_.isNull()) {
    // The shown copy: every pixel of the bottom-left pixel's colour becomes transparent.
    const QRgb key = picture_.pixel(0, picture_.height() - 1) & 0x00FFFFFFu;
    shown_ = picture_.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < shown_.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(shown_.scanLine(y));
      for (int x = 0; x < shown_.width(); ++x)
        if ((line[x] & 0x00FFFFFFu) == key) line[x] = 0;
    }
  }
  update();
}

QRect TMapPreview::TargetRect() const {
  const int w = picture_.width();
  const int h = picture_.height();
  if (w <= 0 || h <= 0) return {};
  const int areaW = width();
  const int areaH = height();
  // Scale to the area's width when the picture is relatively wider, else to its height.
  if (static_cast<qint64>(w) * areaH >= static_cast<qint64>(h) * areaW) {
    const int targetH = static_cast<int>(static_cast<qint64>(h) * areaW / w);
    return {0, 0, areaW, std::max(1, targetH)};
  }
  const int targetW = static_cast<int>(static_cast<qint64>(w) * areaH / h);
  return {0, 0, std::max(1, targetW), areaH};
}

void TMapPreview::paintEvent(QPaintEvent*) {
  const QRect target = TargetRect();
  if (target.isEmpty()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);  // one sharp block per tile
  painter.drawImage(target, shown_);
}

}  // namespace quellrun
