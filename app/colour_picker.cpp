// SPDX-License-Identifier: GPL-3.0-or-later
// colour_picker.cpp -- the two owner-drawn colour boxes and their icons.
#include <QPainter>

#include <string>

#include "app/colour_combo.h"
#include "app/main_form.h"
#include "app/png_image.h"
#include "assets/embedded_assets.h"
#include "ui_main_form.h"

namespace quellrun {

namespace {

constexpr int kIconCount = 10;      // colours 0 to 7, the random ball, a spare
constexpr int kRandomIcon = 8;
constexpr int kIconWidth = 12;

}  // namespace

void TMainForm::SetUpColourPickers() {
  colors_.clear();
  for (int i = 0; i < kIconCount; ++i)
    colors_.push_back(QPixmap::fromImage(DecodePng(assets::Find("icons/colour" + std::to_string(i) + ".png"))));
  ui_->ColorBox->SetDrawItem([this](QPainter& p, int index, const QRect& r, QStyle::State s) { ColorBoxDrawItem(p, index, r, s); });
  ui_->ClientColor->SetDrawItem([this](QPainter& p, int index, const QRect& r, QStyle::State s) { ClientColorDrawItem(p, index, r, s); });
  SetUpNameEdits();  // the constructor sets up the session widgets through here
}

namespace {

// One item: the icon at (left, top + 1) when there is one, the text from (left + 14, top).
void DrawColourItem(QPainter& painter, const QRect& rect, const QPixmap* icon, const QString& text) {
  if (icon && !icon->isNull()) painter.drawPixmap(rect.left(), rect.top() + 1, *icon);
  const QRect textRect(rect.left() + kIconWidth + 2, rect.top(), rect.width() - kIconWidth - 2, rect.height());
  painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text);
}

}  // namespace

void TMainForm::ColorBoxDrawItem(QPainter& painter, int index, const QRect& rect, QStyle::State) {
  // The items are the eight colours in order, then "<Случайно>": item n shows icon n.
  const QPixmap* icon = index >= 0 && index < static_cast<int>(colors_.size()) ? &colors_[static_cast<std::size_t>(index)] : nullptr;
  DrawColourItem(painter, rect, icon, ui_->ColorBox->itemText(index));
}

void TMainForm::ClientColorDrawItem(QPainter& painter, int index, const QRect& rect, QStyle::State) {
  // The client's list holds only the free colours, so the icon follows the item's text.
  const QString text = ui_->ClientColor->itemText(index);
  int iconIndex = -1;
  if (text.contains(QLatin1Char('<')))
    iconIndex = kRandomIcon;
  else
    iconIndex = static_cast<int>(ColourNames().indexOf(text));
  const QPixmap* icon = iconIndex >= 0 && iconIndex < static_cast<int>(colors_.size()) ? &colors_[static_cast<std::size_t>(iconIndex)] : nullptr;
  DrawColourItem(painter, rect, icon, text);
}

}  // namespace quellrun
