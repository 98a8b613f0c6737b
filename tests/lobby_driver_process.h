// lobby_driver_process.h -- one lobby_driver program (the program's windows, commanded line
// by line on its standard input) run by a test, optionally in a namespace host and on an
// X display.
#pragma once
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace quellrun::testing {

class TLobbyDriver {
 public:
  // Starts `driver` in `workDir` with `environment` added; `prefix` runs it through another
  // program first (e.g. {"ip", "netns", "exec", "host1"}).
  TLobbyDriver(const QString& driver, const QString& workDir, const QStringList& environment,
               const QStringList& prefix = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& e : environment) env.insert(e.section('=', 0, 0), e.section('=', 1));
    process_.setProcessEnvironment(env);
    process_.setWorkingDirectory(workDir);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList args = prefix;
    args << driver;
    const QString program = args.takeFirst();
    process_.start(program, args);
    started_ = process_.waitForStarted(10000) && ReadLine(30000) == "OK ready";
  }
  ~TLobbyDriver() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.write("quit\n");
    if (!process_.waitForFinished(5000)) process_.kill();
    process_.waitForFinished(2000);
  }
  bool Started() const { return started_; }
  QProcess& Process() { return process_; }

  // Runs one command (fields joined by tabs); the result after "OK ", or the whole answer.
  QString Do(const QStringList& fields) {
    if (process_.state() != QProcess::Running) {
      ADD_FAILURE() << "the program is not running: " << fields.join(' ').toStdString();
      return {};
    }
    process_.write((fields.join('\t') + '\n').toUtf8());
    process_.waitForBytesWritten(2000);
    const QString answer = ReadLine(20000);
    if (answer.startsWith("OK")) return answer.mid(3);
    ADD_FAILURE() << fields.join(' ').toStdString() << " -> " << answer.toStdString();
    return answer;
  }

  // Waits for the program to end by itself; its exit code, or -1 when it did not end in
  // time or crashed.
  int WaitForExit(int ms) {
    if (process_.state() != QProcess::NotRunning && !process_.waitForFinished(ms)) return -1;
    if (process_.exitStatus() != QProcess::NormalExit) return -1;
    return process_.exitCode();
  }

 private:
  QString ReadLine(int ms) {
    QElapsedTimer t;
    t.start();
    while (!process_.canReadLine()) {
      if (process_.state() == QProcess::NotRunning || t.elapsed() > ms) return {};
      process_.waitForReadyRead(100);
    }
    return QString::fromUtf8(process_.readLine()).trimmed();
  }

  QProcess process_;
  bool started_ = false;
};

}  // namespace quellrun::testing
