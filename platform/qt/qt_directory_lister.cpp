// SPDX-License-Identifier: GPL-3.0-or-later
// qt_directory_lister.cpp -- directory listing on the real file system, through QDir.
#include "platform/qt/qt_directory_lister.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace quellrun {

std::vector<std::string> TQtDirectoryLister::List(std::string_view directory, std::string_view mask) const {
  QDir dir(QFile::decodeName(QByteArray(directory.data(), static_cast<qsizetype>(directory.size()))));
  dir.setNameFilters({QString::fromUtf8(mask.data(), static_cast<qsizetype>(mask.size()))});
  dir.setFilter(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  dir.setSorting(QDir::Unsorted);
  QStringList names = dir.entryList();  // name filters match without regard to case
  // Case-insensitive order; names equal but for case fall back to their exact order.
  std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
    const int folded = QString::compare(a, b, Qt::CaseInsensitive);
    return folded != 0 ? folded < 0 : QString::compare(a, b, Qt::CaseSensitive) < 0;
  });
  std::vector<std::string> result;
  result.reserve(static_cast<std::size_t>(names.size()));
  for (const QString& name : names) result.push_back(QFile::encodeName(name).toStdString());
  return result;
}

}  // namespace quellrun
