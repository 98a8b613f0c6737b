// SPDX-License-Identifier: GPL-3.0-or-later
// colour_icons.cpp -- the colour icons and the two owner-drawn colour boxes.
#include "app/lobby/colour_icons.h"

#include <QPainter>

#include <string>

#include "app/lobby/colour_combo.h"
#include "app/lobby/lobby_protocol.h"
#include "app/program/png_image.h"
#include "assets/embedded_assets.h"

namespace quellrun {
namespace {

constexpr int kIconWidth = 12;

// One item: the icon at (left, top + 1) when there is one, the text from (left + 14, top).
void DrawColourItem(QPainter& painter, const QRect& rect, const QPixmap* icon, const QString& text) {
  if (icon && !icon->isNull()) painter.drawPixmap(rect.left(), rect.top() + 1, *icon);
  // Text starts at left + 12 + 2 = left + 14, after the icon and a 2-pixel gap; a 100-pixel rect
  // leaves 86 pixels for text.
  const QRect textRect(rect.left() + kIconWidth + 2, rect.top(), rect.width() - kIconWidth - 2, rect.height());
  painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text);
}

}  // namespace

TColourIcons::TColourIcons() {
  // Loads colour0.png through colour9.png, so a position in colors_ equals the icon number.
  for (int i = 0; i < kIconCount; ++i)
    colors_.push_back(QPixmap::fromImage(DecodePng(assets::Find("icons/colour" + std::to_string(i) + ".png"))));
}

const QPixmap* TColourIcons::Icon(int colour) const {
  // Negative or past-end indexes give null, which DrawColourItem treats as no icon.
  return colour >= 0 && colour < static_cast<int>(colors_.size()) ? &colors_[static_cast<std::size_t>(colour)] : nullptr;
}

void TColourIcons::ColorBoxDrawItem(const TColourCombo& box, QPainter& painter, int index, const QRect& rect) const {
  DrawColourItem(painter, rect, Icon(index), box.itemText(index));
}

void TColourIcons::ClientColorDrawItem(const TColourCombo& box, QPainter& painter, int index, const QRect& rect) const {
  const QString text = box.itemText(index);
  // Text containing '<' gets the random ball; any other text gets the icon at its position in
  // ColourNames(). A name that is not found gives -1, so Icon returns null and no icon is drawn.
  const int icon = text.contains(QLatin1Char('<')) ? kRandomIcon : static_cast<int>(ColourNames().indexOf(text));
  DrawColourItem(painter, rect, Icon(icon), text);
}

void TColourIcons::SetUp(TColourCombo& colorBox, TColourCombo& clientColor) const {
  // The routines hold `this` and the boxes by reference, so this object and both boxes must
  // outlive the routines stored in the boxes; the state argument is ignored.
  colorBox.SetDrawItem([this, &colorBox](QPainter& p, int index, const QRect& r, QStyle::State) {
    ColorBoxDrawItem(colorBox, p, index, r);
  });
  clientColor.SetDrawItem([this, &clientColor](QPainter& p, int index, const QRect& r, QStyle::State) {
    ClientColorDrawItem(clientColor, p, index, r);
  });
}

}  // namespace quellrun
