// SPDX-License-Identifier: GPL-3.0-or-later
// emulate.h -- the message emulator: feeds a hand-made lobby message to the dispatcher as
// if it had come from a given address.
#pragma once
#include <QWidget>

#include <functional>
#include <memory>
#include <string>


namespace Ui { class TEmulate; }

namespace quellrun {

class TEmulate : public QWidget {
  Q_OBJECT
 public:
  using Dispatch = std::function<void(const std::string& message, const QString& address)>;
  explicit TEmulate(Dispatch dispatch);
  ~TEmulate() override;

  Ui::TEmulate& Widgets() { return *ui_; }
  void SendClick();

 private:
  std::unique_ptr<Ui::TEmulate> ui_;
  Dispatch dispatch_;
};

}  // namespace quellrun
