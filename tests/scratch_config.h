// SPDX-License-Identifier: GPL-3.0-or-later
// scratch_config.h -- a fresh XDG config folder for one test program's run: the settings
// the program keeps go there, never to the user's own, and every run starts from defaults.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

class TScratchConfigHome {
 public:
  TScratchConfigHome() {
    path_ = std::filesystem::temp_directory_path() / ("quellrun_config_" + std::to_string(::getpid()));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
    ::setenv("XDG_CONFIG_HOME", path_.c_str(), 1);
  }
  ~TScratchConfigHome() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TScratchConfigHome(const TScratchConfigHome&) = delete;
  TScratchConfigHome& operator=(const TScratchConfigHome&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};
