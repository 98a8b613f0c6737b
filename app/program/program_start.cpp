// SPDX-License-Identifier: GPL-3.0-or-later
// program_start.cpp -- the program's start: maps folder, icon, look and windows.
#include "app/program/program_start.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <string>

#include "app/program/program_icon.h"
#include "app/program/skin.h"
#include "game/maps/map_facts.h"

namespace quellrun {

namespace {

// The maps/ test uses a relative path, so it is resolved against the working directory. The
// installed folder is resolved against the program's folder and passed on only when it exists;
// otherwise an empty path goes to ChooseMapDirectory.
void ChooseMaps(const QString& programDirectory) {
  const bool here = QFileInfo(QString::fromUtf8(quellrun::kMapDirectory.data(), static_cast<qsizetype>(quellrun::kMapDirectory.size()))).isDir();
  const QString installed = QDir::cleanPath(QDir(programDirectory).absoluteFilePath(QString::fromLatin1(kInstalledMapsFromProgram)));
  // encodeName gives the local file-name encoding, so the std::string names the same folder Qt
  // checked.
  const std::string installedPath = QFileInfo(installed).isDir() ? QFile::encodeName(installed).toStdString() : std::string();
  quellrun::SetMapDirectory(quellrun::ChooseMapDirectory(here, installedPath));
}

}  // namespace

std::unique_ptr<TProgramWindows> StartProgram(const QString& programDirectory, TMainForm::TOptions options) {
  ChooseMaps(programDirectory);
  QApplication::setWindowIcon(ProgramIcon());
  // qobject_cast yields null for an application object that is not a QApplication, and then no
  // skin is applied.
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) ApplySkin(*app);
  return BuildProgramWindows(std::move(options));
}

}  // namespace quellrun
