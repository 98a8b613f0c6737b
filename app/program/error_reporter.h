// SPDX-License-Identifier: GPL-3.0-or-later
// error_reporter.h -- the application-wide error dialog: every event handler catches what
// escapes it and hands it here, and the program goes on with the next event.
#pragma once
#include <QString>

#include <exception>
#include <functional>
#include <utility>

namespace quellrun {

// Shows `message` in the error dialog. At most one dialog is open at a time: errors that
// come while it is showing are added to it, so a burst cannot pile up windows.
void ReportError(const QString& message);

// Replaces the dialog by `sink` (tests capture errors this way); an empty function restores it.
void SetErrorSink(std::function<void(const QString&)> sink);

// Runs `f`, reporting any exception instead of letting it leave the handler.
template <class F>
void Guarded(F&& f) noexcept {
  try {
    std::forward<F>(f)();
  } catch (const std::exception& e) {
    ReportError(QString::fromUtf8(e.what()));
  } catch (...) {
    ReportError(QStringLiteral("Unknown error"));
  }
}

}  // namespace quellrun
