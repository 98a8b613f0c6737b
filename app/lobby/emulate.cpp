// SPDX-License-Identifier: GPL-3.0-or-later
// emulate.cpp -- building the emulated message: the chosen position is the code.
#include "app/lobby/emulate.h"

#include <QGuiApplication>
#include <QScreen>

#include "app/program/error_reporter.h"
#include "app/lobby/wire_text.h"
#include "ui_emulate.h"

namespace quellrun {

TEmulate::TEmulate(Dispatch dispatch) : ui_(std::make_unique<Ui::TEmulate>()), dispatch_(std::move(dispatch)) {
  ui_->setupUi(this);
  setWindowFlags(Qt::Tool);
  setFixedSize(263, 98);
  ui_->MessType->setCurrentIndex(-1);
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  connect(ui_->Send, &QPushButton::clicked, this, [this] { Guarded([&] { SendClick(); }); });
}

TEmulate::~TEmulate() = default;

void TEmulate::SendClick() {
  // No selection is position -1, which as a byte is code 255: not in the catalogue.
  const auto code = static_cast<char>(static_cast<unsigned char>(ui_->MessType->currentIndex()));
  std::string message(1, code);
  message += WireOf(ui_->Mess->text());
  if (dispatch_) dispatch_(message, ui_->Ip->text());
}

}  // namespace quellrun
