// SPDX-License-Identifier: GPL-3.0-or-later
// colour_combo.cpp -- owner drawing for both the closed box and its drop-down list.
#include "app/lobby/colour_combo.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QStylePainter>

namespace quellrun {

namespace {

// Every item is this tall, both in the drop-down list (through sizeHint) and in the closed box
// (through paintEvent).
constexpr int kItemHeight = 16;

class TColourItemDelegate : public QStyledItemDelegate {
 public:
  explicit TColourItemDelegate(TColourCombo* box) : QStyledItemDelegate(box), box_(box) {}

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // Without an owner routine, items are painted by the stock delegate.
    if (!box_->HasDrawItem()) return QStyledItemDelegate::paint(p, option, index);
    const bool selected = option.state & QStyle::State_Selected;
    p->save();
    // The background and pen are chosen from the selected state before the owner's routine runs,
    // as DrawItemFn promises; save and restore keep them from leaking into the next item.
    p->fillRect(option.rect, option.palette.brush(selected ? QPalette::Highlight : QPalette::Base));
    p->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    box_->DrawItem(*p, index.row(), option.rect, option.state);
    p->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    s.setHeight(kItemHeight);
    return s;
  }

 private:
  TColourCombo* box_;
};

}  // namespace

TColourCombo::TColourCombo(QWidget* parent) : QComboBox(parent) {
  setItemDelegate(new TColourItemDelegate(this));
}

void TColourCombo::SetDrawItem(DrawItemFn fn) {
  draw_ = std::move(fn);
  // Repaints the closed box so that a new routine shows at once.
  update();
}

void TColourCombo::DrawItem(QPainter& painter, int index, const QRect& rect, QStyle::State state) const {
  if (draw_) draw_(painter, index, rect, state);
}

void TColourCombo::paintEvent(QPaintEvent* e) {
  if (!draw_) return QComboBox::paintEvent(e);
  QStylePainter p(this);
  QStyleOptionComboBox opt;
  initStyleOption(&opt);
  // Clearing the text and icon makes the style draw only the frame and arrow; the owner's routine
  // then draws the current item over it.
  opt.currentText.clear();
  opt.currentIcon = QIcon();
  p.drawComplexControl(QStyle::CC_ComboBox, opt);
  // With no current item (index -1), only the empty frame is drawn.
  if (currentIndex() < 0) return;
  QRect field = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
  field.setHeight(kItemHeight);
  // Centres the 16-pixel field vertically: in a 22-pixel box it starts at (22 - 16) / 2 = 3.
  field.moveTop((height() - kItemHeight) / 2);
  // The pen follows the enabled state, so a disabled box draws its item in the disabled button
  // text colour.
  p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
  DrawItem(p, currentIndex(), field, isEnabled() ? QStyle::State_Enabled : QStyle::State_None);
}

}  // namespace quellrun
