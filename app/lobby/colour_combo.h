// SPDX-License-Identifier: GPL-3.0-or-later
// colour_combo.h -- an owner-drawn drop-down list with 16-pixel items: the owner supplies
// the routine that draws one item (a colour ball and the item's text).
#pragma once
#include <QComboBox>
#include <QRect>
#include <QStyle>

#include <functional>

class QPainter;

namespace quellrun {

class TColourCombo : public QComboBox {
  Q_OBJECT
 public:
  // Draws item `index` into `rect`; the painter's pen and the background are already set
  // for the item's state (normal or highlighted).
  using DrawItemFn = std::function<void(QPainter& painter, int index, const QRect& rect, QStyle::State state)>;

  explicit TColourCombo(QWidget* parent = nullptr);
  void SetDrawItem(DrawItemFn fn);
  void DrawItem(QPainter& painter, int index, const QRect& rect, QStyle::State state) const;
  bool HasDrawItem() const { return static_cast<bool>(draw_); }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  DrawItemFn draw_;
};

}  // namespace quellrun
