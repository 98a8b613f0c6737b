// SPDX-License-Identifier: GPL-3.0-or-later
// colour_icons.h -- the lobby's image list `Colors` (the eight colours, the random ball, a
// spare) and the two owner-drawn colour boxes that show them beside their items' texts.
#pragma once
#include <QPixmap>
#include <QRect>
#include <QStyle>

#include <vector>

class QPainter;

namespace quellrun {

class TColourCombo;

class TColourIcons {
 public:
  // Icons 0 to 7 the colours, 8 the random ball, 9 a spare.
  static constexpr int kIconCount = 10;
  static constexpr int kRandomIcon = 8;

  TColourIcons();
  const std::vector<QPixmap>& Colors() const { return colors_; }
  // The icon of colour index `colour`, or null outside the list.
  const QPixmap* Icon(int colour) const;

  // Draw items of the create page's box (the eight colours in order, then "<Случайно>": item
  // n shows icon n) and of the join page's box (only the free colours, so the icon follows
  // the item's text).
  void ColorBoxDrawItem(const TColourCombo& box, QPainter& painter, int index, const QRect& rect) const;
  void ClientColorDrawItem(const TColourCombo& box, QPainter& painter, int index, const QRect& rect) const;
  // Makes the two boxes draw their items so.
  void SetUp(TColourCombo& colorBox, TColourCombo& clientColor) const;

 private:
  std::vector<QPixmap> colors_;
};

}  // namespace quellrun
