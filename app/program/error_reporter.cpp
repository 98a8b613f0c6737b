// SPDX-License-Identifier: GPL-3.0-or-later
// error_reporter.cpp -- one non-modal error dialog for the whole application.
#include "app/program/error_reporter.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

namespace quellrun {

namespace {

std::function<void(const QString&)>& Sink() {
  static std::function<void(const QString&)> sink;
  return sink;
}

QPointer<QMessageBox>& OpenDialog() {
  static QPointer<QMessageBox> box;
  return box;
}

constexpr int kMaxShownLines = 20;

}  // namespace

void SetErrorSink(std::function<void(const QString&)> sink) { Sink() = std::move(sink); }

void ReportError(const QString& message) {
  if (Sink()) {
    Sink()(message);
    return;
  }
  // Non-modal: a modal box would run a nested event loop in which the lobby's timers
  // fire again, re-entering the handler that failed.
  QPointer<QMessageBox>& box = OpenDialog();
  if (box) {
    QStringList lines = box->text().split(QLatin1Char('\n'));
    if (lines.size() < kMaxShownLines) box->setText(box->text() + QLatin1Char('\n') + message);
    return;
  }
  box = new QMessageBox(QMessageBox::Critical, QApplication::applicationName(), message, QMessageBox::Ok);
  box->setTextFormat(Qt::PlainText);  // a message may quote a received value or a file name
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::NonModal);
  box->show();
}

}  // namespace quellrun
