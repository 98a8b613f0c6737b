// SPDX-License-Identifier: GPL-3.0-or-later
// chat_form.cpp -- sending chat lines and showing the received ones.
#include "app/lobby/chat_form.h"

#include <QScrollBar>
#include <QTimer>

#include "app/program/error_reporter.h"
#include "app/lobby/lobby_protocol.h"
#include "app/lobby/wire_text.h"
#include "ui_chat_form.h"

namespace quellrun {

TChatForm::TChatForm(std::function<QString()> sender_name, std::function<void(const std::string&)> push)
    : ui_(std::make_unique<Ui::TChatForm>()), sender_name_(std::move(sender_name)), push_(std::move(push)) {
  ui_->setupUi(this);
  resize(433, 370);
  ui_->ChatBox->setMaximumBlockCount(kHistoryLines);
  ui_->ChatBox->setUndoRedoEnabled(false);
  connect(ui_->Add, &QPushButton::clicked, this, [this] { Guarded([&] { AddClick(); }); });
  connect(ui_->EditBox, &QLineEdit::returnPressed, this, [this] { Guarded([&] { AddClick(); }); });
}

TChatForm::~TChatForm() = default;

void TChatForm::AppendLine(const QString& line) {
  if (pending_.isEmpty()) QTimer::singleShot(0, this, [this] { Guarded([&] { FlushLines(); }); });
  // One received line is one line on screen: a line feed cannot forge another sender's line.
  pending_.append(ShownQText(line));
  // A burst larger than the history would be trimmed anyway; keep only what can show.
  if (pending_.size() > kHistoryLines) pending_.erase(pending_.begin(), pending_.end() - kHistoryLines);
}

void TChatForm::FlushLines() {
  if (pending_.isEmpty()) return;
  QScrollBar* bar = ui_->ChatBox->verticalScrollBar();
  const bool at_bottom = bar->value() == bar->maximum();
  ui_->ChatBox->appendPlainText(pending_.join(QLatin1Char('\n')));
  pending_.clear();
  if (at_bottom) bar->setValue(bar->maximum());
}

void TChatForm::AddClick() {
  QString name = sender_name_ ? sender_name_() : QString();
  if (name.isEmpty()) name = QStringLiteral("Гость");
  const QString line = QLatin1Char('[') + name + QStringLiteral("] ") + ui_->EditBox->text();
  if (push_) push_(Message(TMessageCode::i_dont_ready, WireOf(line)));
  ui_->EditBox->clear();
}

}  // namespace quellrun
