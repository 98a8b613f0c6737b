// SPDX-License-Identifier: GPL-3.0-or-later
// lobby_driver.cpp -- one whole lobby (its four windows, real network) driven by commands on
// standard input, one per line, fields split by tabs; each command gets one answer line,
// "OK <result>" or "ERR <reason>". The multi-host test runs one driver per namespace host.
//
//   type W TEXT     types TEXT into the edit W, key by key
//   set W N         sets the spin box W to N, as a user does
//   clear W         empties the edit W
//   click W         clicks the button or check box W
//   pick W TEXT     picks the entry TEXT in the drop-down W, as a user does
//   clickrow W TEXT clicks the row of list W whose first column is TEXT
//   check W 1|0     ticks or clears the check box W, as a click does
//   key W ROW KEY   selects row ROW of the key list W and presses Qt key number KEY on it
//   text W          the text of a label, edit or drop-down
//   enabled W       1 or 0
//   checked W       1 or 0 for the check box W
//   items W         the entries of a drop-down, tab-separated
//   rows W          the rows of a list, tab-separated, each "name|address|colour|icon"
//                   where icon is 1 when the row shows icon `colour` of `Colors`
//   chat TEXT       types TEXT into the chat window's edit and sends it
//   chatlines       the chat window's lines, tab-separated
//   game            the game window: "ticks x y turn" (frame-loop ticks so far, and the
//                   local vehicle's place and heading), or "ticks -" without a vehicle
//   drive K down|up presses or lets go the key K (Left, Right) in the game window
//   gamekey K       presses and lets go the key K (Escape, Space) on the game window
//   shown           "lobby game": 1 or 0 for each window that shows
//   gamelog FILE    writes the game's record (players, trail segments, explosions) to FILE
//   arenadelay D    holds what the shared arena sends back, D as --arena-delay takes it
//   arenastats FILE the arena's traffic and the player "datagrams bytes largest ticks self"
//                   as the answer, and the times of its events (EventTimes) to FILE
//   arenaplayers    the arena's players, tab-separated, each "name|exploded|gone|score"
//   arena           "phase match round outcome winner target matchwinner hostlost"
//   sound           the game's sound: "closed", "opening", or "open <driver> <rate> <buffer
//                   frames> <SDL sample format>"
//   quit            ends the program; the answer is what "arena" answers at that moment
//                   (empty without an arena)
#include <QApplication>
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSocketNotifier>
#include <QTest>
#include <QTreeWidget>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "app/program/application.h"
#include "app/program/command_line.h"
#include "app/game/game_form.h"
#include "app/lobby/colour_icons.h"
#include "app/program/program_windows.h"
#include "scratch_config.h"
#include "ui_chat_form.h"
#include "ui_main_form.h"

using namespace quellrun;

namespace {

template <class T>
T* Find(const QString& name) {
  for (QWidget* w : QApplication::allWidgets())
    if (w->objectName() == name)
      if (T* t = qobject_cast<T*>(w)) return t;
  return nullptr;
}

// Types `text` key by key; characters outside ASCII come as key events carrying their text.
void TypeInto(QWidget* w, const QString& text) {
  w->setFocus();
  for (const QChar c : text) {
    if (c.unicode() < 128)
      QTest::keyClick(w, c.toLatin1());
    else
      QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
}

bool SameIcon(const QIcon& icon, const QPixmap& expected) {
  if (icon.isNull() || expected.isNull()) return false;
  return icon.pixmap(expected.size()).toImage().convertToFormat(QImage::Format_ARGB32) ==
         expected.toImage().convertToFormat(QImage::Format_ARGB32);
}

class TDriver {
 public:
  TDriver(TMainForm& lobby, TChatForm& chat) : lobby_(lobby), chat_(chat) {}

  QString Run(const QStringList& f) {
    const QString cmd = f.value(0);
    const QString name = f.value(1);
    if (cmd == "type") {
      auto* e = Find<QLineEdit>(name);
      if (!e) return Missing(name);
      TypeInto(e, f.value(2));
      return Ok();
    }
    if (cmd == "set") {
      auto* b = Find<QSpinBox>(name);
      if (!b) return Missing(name);
      if (!b->isEnabled()) return QStringLiteral("ERR disabled");
      b->setValue(f.value(2).toInt());
      return Ok();
    }
    if (cmd == "clear") {
      auto* e = Find<QLineEdit>(name);
      if (!e) return Missing(name);
      e->clear();
      return Ok();
    }
    if (cmd == "click") {
      auto* b = Find<QAbstractButton>(name);
      if (!b) return Missing(name);
      if (!b->isEnabled()) return QStringLiteral("ERR disabled");
      QTest::mouseClick(b, Qt::LeftButton);
      return Ok();
    }
    if (cmd == "pick") {
      auto* c = Find<QComboBox>(name);
      if (!c) return Missing(name);
      const int i = c->findText(f.value(2));
      if (i < 0 || !c->isEnabled()) return QStringLiteral("ERR no such entry or disabled");
      c->setCurrentIndex(i);
      emit c->activated(i);
      return Ok();
    }
    if (cmd == "clickrow") {
      auto* t = Find<QTreeWidget>(name);
      if (!t) return Missing(name);
      for (int i = 0; i < t->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = t->topLevelItem(i);
        if (row->text(0) != f.value(2)) continue;
        t->scrollToItem(row);
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualItemRect(row).center());
        return Ok();
      }
      return QStringLiteral("ERR no such row");
    }
    if (cmd == "check") {
      auto* b = Find<QCheckBox>(name);
      if (!b) return Missing(name);
      if (b->isChecked() != (f.value(2) == "1")) b->click();
      return Ok();
    }
    if (cmd == "key") {
      auto* t = Find<QTreeWidget>(name);
      if (!t) return Missing(name);
      for (int i = 0; i < t->topLevelItemCount(); ++i) {
        if (t->topLevelItem(i)->text(0) != f.value(2)) continue;
        t->setCurrentItem(t->topLevelItem(i));
        QTest::keyClick(t, static_cast<Qt::Key>(f.value(3).toInt()));
        return Ok(t->topLevelItem(i)->text(1));
      }
      return QStringLiteral("ERR no such row");
    }
    if (cmd == "text") {
      if (auto* l = Find<QLabel>(name)) return Ok(l->text());
      if (auto* e = Find<QLineEdit>(name)) return Ok(e->text());
      if (auto* c = Find<QComboBox>(name)) return Ok(c->currentText());
      return Missing(name);
    }
    if (cmd == "enabled") {
      auto* w = Find<QWidget>(name);
      if (!w) return Missing(name);
      return Ok(w->isEnabled() ? "1" : "0");
    }
    if (cmd == "items") {
      auto* c = Find<QComboBox>(name);
      if (!c) return Missing(name);
      QStringList items;
      for (int i = 0; i < c->count(); ++i) items << c->itemText(i);
      return Ok(items.join('\t'));
    }
    if (cmd == "rows") {
      auto* t = Find<QTreeWidget>(name);
      if (!t) return Missing(name);
      QStringList rows;
      for (int i = 0; i < t->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = t->topLevelItem(i);
        const int colour = row->data(0, Qt::UserRole).toInt();
        const auto& icons = lobby_.Icons().Colors();
        const bool icon = colour >= 0 && colour < static_cast<int>(icons.size()) &&
                          SameIcon(row->icon(0), icons[static_cast<std::size_t>(colour)]);
        rows << QStringList{row->text(0), row->text(1), QString::number(colour), icon ? "1" : "0"}.join('|');
      }
      return Ok(rows.join('\t'));
    }
    if (cmd == "chat") {
      TypeInto(chat_.Widgets().EditBox, name);
      QTest::mouseClick(chat_.Widgets().Add, Qt::LeftButton);
      return Ok();
    }
    if (cmd == "chatlines") {
      chat_.FlushLines();
      const QString text = chat_.Widgets().ChatBox->toPlainText();
      return Ok(text.split('\n').join('\t'));
    }
    if (cmd == "game") {
      TGameForm* form = lobby_.GameWindow();
      if (!form) return Missing("game window");
      const quellrun::TGameWindow& game = form->Game();
      QString state = QString::number(game.Ticks());
      if (const std::optional<TVehicleState> v = game.LocalVehicleState())
        state += QStringLiteral(" %1 %2 %3").arg(v->X, 0, 'f', 3).arg(v->Y, 0, 'f', 3).arg(v->Turn);
      else
        state += QStringLiteral(" -");
      return Ok(state);
    }
    if (cmd == "checked") {
      auto* b = Find<QAbstractButton>(name);
      if (!b) return Missing(name);
      return Ok(b->isChecked() ? "1" : "0");
    }
    if (cmd == "drive") {
      TGameForm* form = lobby_.GameWindow();
      const QString key = name, how = f.value(2);
      const Qt::Key code = key == "Left" ? Qt::Key_Left : key == "Right" ? Qt::Key_Right : Qt::Key_unknown;
      if (!form || code == Qt::Key_unknown || (how != "down" && how != "up")) return QStringLiteral("ERR bad key command");
      QKeyEvent e(how == "down" ? QEvent::KeyPress : QEvent::KeyRelease, code, Qt::NoModifier);
      QApplication::sendEvent(form->focusWidget() ? form->focusWidget() : form, &e);
      return Ok();
    }
    if (cmd == "gamekey") {
      // A key pressed and let go on the game window: Escape, Space.
      TGameForm* form = lobby_.GameWindow();
      const Qt::Key code = name == "Escape" ? Qt::Key_Escape : name == "Space" ? Qt::Key_Space : Qt::Key_unknown;
      if (!form || code == Qt::Key_unknown) return QStringLiteral("ERR bad key");
      QWidget* target = form->focusWidget() ? form->focusWidget() : form;
      QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier), release(QEvent::KeyRelease, code, Qt::NoModifier);
      QApplication::sendEvent(target, &press);
      if (lobby_.GameWindow()) QApplication::sendEvent(lobby_.GameWindow()->focusWidget() ? lobby_.GameWindow()->focusWidget() : lobby_.GameWindow(), &release);
      return Ok();
    }
    if (cmd == "shown") {
      // Which windows show: "lobby game", each 1 or 0.
      TGameForm* form = lobby_.GameWindow();
      return Ok(QStringLiteral("%1 %2").arg(lobby_.isVisible()).arg(form != nullptr && form->isVisible()));
    }
    if (cmd == "gamelog") {
      TGameForm* form = lobby_.GameWindow();
      if (!form) return Missing("game window");
      QFile file(name);
      if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return QStringLiteral("ERR cannot write");
      file.write(QByteArray::fromStdString(form->GameRecord()));
      return Ok();
    }
    if (cmd == "arenadelay") {
      TGameForm* form = lobby_.GameWindow();
      const QByteArray value = name.toUtf8();
      const std::vector<const char*> args = {"--arena-delay", value.constData()};
      const TCommandLine line = ParseCommandLine(args);
      if (!form || line.Action != TCommandLineAction::Run) return QStringLiteral("ERR bad delay");
      form->SetArenaDelay(line.ArenaDelay);
      return Ok();
    }
    if (cmd == "arenastats") {
      TGameForm* form = lobby_.GameWindow();
      const quellrun::TArenaPlay* arena = form ? form->Game().Arena() : nullptr;
      if (!arena) return QStringLiteral("ERR no arena");
      QFile file(name);
      if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return QStringLiteral("ERR cannot write");
      file.write(QByteArray::fromStdString(arena->EventTimes()));
      const auto& t = arena->Sent();
      const TArenaPlayer* self = arena->Side().Player(arena->Side().Self());
      return Ok(QStringLiteral("%1 %2 %3 %4 %5")
                    .arg(t.Datagrams)
                    .arg(t.Bytes)
                    .arg(t.Largest)
                    .arg(self ? self->Run.Ticks() : 0)
                    .arg(arena->Side().Self()));
    }
    if (cmd == "arenaplayers") {
      TGameForm* form = lobby_.GameWindow();
      quellrun::TArenaPlay* arena = form ? form->Game().Arena() : nullptr;
      if (!arena) return QStringLiteral("ERR no arena");
      QStringList players;
      const TArenaSide& side = arena->Side();
      const std::uint32_t now = form->Game().DXTimer1.LastTick();
      for (const auto& [colour, p] : side.Players()) {
        const bool gone = !p.Heard || p.Run.Fate.Kind == TFateKind::Gone || p.Run.Fate.Kind == TFateKind::Out ||
                          (side.HostLost(now) && colour != side.Self());
        players << QStringLiteral("%1|%2|%3|%4")
                       .arg(QString::fromStdString(p.Name))
                       .arg(p.Run.Fate.Kind == TFateKind::Exploded)
                       .arg(gone)
                       .arg(p.Score);
      }
      return Ok(players.join('\t'));
    }
    if (cmd == "arena") {
      const QString state = ArenaState();
      return state.isEmpty() ? QStringLiteral("ERR no arena") : Ok(state);
    }
    if (cmd == "sound") {
      TGameForm* form = lobby_.GameWindow();
      if (!form) return Missing("game window");
      const TGameSound& sound = form->Sound();
      if (sound.State() == TGameSound::TState::Closed) return Ok("closed");
      if (sound.State() == TGameSound::TState::Opening) return Ok("opening");
      return Ok(QStringLiteral("open %1 %2 %3 %4")
                    .arg(QString::fromStdString(form->SoundDevice().DriverName()))
                    .arg(sound.Format()->SampleRate)
                    .arg(sound.Format()->BufferFrames)
                    .arg(form->SoundDevice().SampleFormat()));
    }
    if (cmd == "quit") {
      // What the arena last was: no frame runs after this, so it is what the others last
      // hear of this program.
      const QString state = ArenaState();
      QApplication::quit();
      return Ok(state);
    }
    return QStringLiteral("ERR unknown command");
  }

 private:
  // "phase match round outcome winner target matchwinner hostlost", numbers as the arena
  // keeps them (matchwinner 255 for none); empty without an arena.
  QString ArenaState() {
    TGameForm* form = lobby_.GameWindow();
    quellrun::TArenaPlay* arena = form ? form->Game().Arena() : nullptr;
    if (!arena) return {};
    const TArenaSide& side = arena->Side();
    const std::uint32_t now = form->Game().DXTimer1.LastTick();
    return QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
        .arg(int(side.Phase()))
        .arg(side.Match())
        .arg(side.Round())
        .arg(int(side.Result().Outcome))
        .arg(side.Result().Winner)
        .arg(side.Target())
        .arg(side.MatchWinner() ? *side.MatchWinner() : 255)
        .arg(side.HostLost(now));
  }
  static QString Ok(const QString& result = {}) { return QStringLiteral("OK ") + result; }
  static QString Missing(const QString& name) { return QStringLiteral("ERR no widget ") + name; }

  TMainForm& lobby_;
  TChatForm& chat_;
};

}  // namespace

int main(int argc, char** argv) {
  TScratchConfigHome config;  // each lobby keeps its choices apart from the others'
  // The game's sound plays to nothing unless a test names an output: a test run never
  // reaches the machine's speakers or sound server.
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  TApplication app(argc, argv);
  // The program's own windows, made as the program makes them.
  const std::unique_ptr<TProgramWindows> windows = BuildProgramWindows();
  if (!windows) return 1;
  TMainForm& lobby = *windows->Lobby;
  TChatForm& chat = *windows->Chat;
  windows->Game->KeepArenaEventTimes(true);  // for "arenastats"
  lobby.show();

  TDriver driver(lobby, chat);
  std::string pending;
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char buffer[4096];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) {
      QApplication::quit();
      return;
    }
    pending.append(buffer, static_cast<std::size_t>(n));
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
      const QString line = QString::fromStdString(pending.substr(0, end));
      pending.erase(0, end + 1);
      const QString answer = driver.Run(line.split('\t'));
      std::cout << answer.toStdString() << std::endl;
    }
  });
  std::cout << "OK ready" << std::endl;
  return app.exec();
}
