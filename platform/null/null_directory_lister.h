// SPDX-License-Identifier: GPL-3.0-or-later
// null_directory_lister.h -- a directory lister that serves a fixed table, for tests.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "engine/platform/directory_lister.h"

namespace quellrun {

// Returns, for a directory, exactly the names it was given for it (the test states the
// order and the filtering it expects); every other directory is empty.
class TTestDirectoryLister final : public TDirectoryLister {
 public:
  void SetEntries(const std::string& directory, std::vector<std::string> names) { entries_[directory] = std::move(names); }

  std::vector<std::string> List(std::string_view directory, std::string_view) const override {
    const auto it = entries_.find(std::string(directory));
    return it == entries_.end() ? std::vector<std::string>{} : it->second;
  }

 private:
  std::map<std::string, std::vector<std::string>> entries_;
};

}  // namespace quellrun
