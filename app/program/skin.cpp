// SPDX-License-Identifier: GPL-3.0-or-later
// skin.cpp -- a dark, high-contrast theme with an orange accent, shared by every window.
#include "app/program/skin.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

namespace quellrun {

// Fusion draws its controls from the palette set here. setColor without a group sets every colour
// group (active, inactive and disabled).
void ApplySkin(QApplication& app) {
  app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QPalette p;
  const QColor base(0x1d, 0x21, 0x29), window(0x27, 0x2c, 0x36), text(0xe8, 0xea, 0xee);
  const QColor accent(0xf0, 0x8a, 0x24), muted(0x7c, 0x84, 0x90);
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::AlternateBase, window);
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, QColor(0x34, 0x3a, 0x46));
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::Highlight, accent);
  p.setColor(QPalette::HighlightedText, QColor(0x10, 0x10, 0x10));
  p.setColor(QPalette::ToolTipBase, base);
  p.setColor(QPalette::ToolTipText, text);
  p.setColor(QPalette::Link, QColor(0x6c, 0xb4, 0xff));
  p.setColor(QPalette::LinkVisited, QColor(0xb0, 0x8c, 0xff));
  // These Disabled entries must come after the all-group calls above. Reversed, the later calls
  // would overwrite them and disabled text would look like enabled text.
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, muted);
  p.setColor(QPalette::Disabled, QPalette::Button, QColor(0x2c, 0x31, 0x3b));
  app.setPalette(p);
  // Installed after the palette. Its selectors name the TDragBar class and the object names
  // PrevPanel, Samples1 and Samples2, so renaming those widgets drops their styling. The
  // QPushButton rules replace the palette's button colours, and ":hover:enabled" keeps disabled
  // buttons from reacting to the pointer.
  app.setStyleSheet(QStringLiteral(
      "TDragBar { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #b4541a, stop:1 #f08a24);"
      "  color: white; font-weight: bold; padding-left: 8px; }"
      "QPushButton { padding: 2px 6px; border: 1px solid #4a5261; border-radius: 3px; background: #343a46; }"
      "QPushButton:hover:enabled { border-color: #f08a24; }"
      "QPushButton:pressed { background: #f08a24; color: #101010; }"
      "QPushButton:disabled { color: #6a717c; background: #2c313b; border-color: #363c48; }"
      "QTreeWidget, QPlainTextEdit, QLineEdit { border: 1px solid #4a5261; border-radius: 2px; }"
      "QHeaderView::section { background: #343a46; color: #c9ced6; border: 0; border-right: 1px solid #4a5261;"
      "  padding: 1px 4px; }"
      "QFrame#PrevPanel { border: 1px solid #4a5261; background: #34507a; }"
      "QLabel#Samples1, QLabel#Samples2 { color: #f0b060; }"));
}

}  // namespace quellrun
