// SPDX-License-Identifier: GPL-3.0-or-later
// chat_form.h -- the chat window: received chat lines, and a line to send to every lobby.
#pragma once
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>


namespace Ui { class TChatForm; }

namespace quellrun {

class TChatForm : public QWidget {
  Q_OBJECT
 public:
  // The newest lines kept; older ones are dropped so a flood cannot grow memory.
  static constexpr int kHistoryLines = 10000;

  // `sender_name` gives the name a line is sent under; `push` broadcasts a message.
  TChatForm(std::function<QString()> sender_name, std::function<void(const std::string&)> push);
  ~TChatForm() override;

  Ui::TChatForm& Widgets() { return *ui_; }
  // Adds a received line. Lines are shown in batches, once per pass of the event loop, so
  // a burst of lines costs one repaint.
  void AppendLine(const QString& line);
  // Shows the queued lines now.
  void FlushLines();
  void AddClick();

 private:
  std::unique_ptr<Ui::TChatForm> ui_;
  std::function<QString()> sender_name_;
  std::function<void(const std::string&)> push_;
  QStringList pending_;
};

}  // namespace quellrun
