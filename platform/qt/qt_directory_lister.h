// SPDX-License-Identifier: GPL-3.0-or-later
// qt_directory_lister.h -- directory listing on the real file system, through QDir.
#pragma once
#include "engine/platform/directory_lister.h"

namespace quellrun {

class TQtDirectoryLister final : public TDirectoryLister {
 public:
  std::vector<std::string> List(std::string_view directory, std::string_view mask) const override;
};

}  // namespace quellrun
