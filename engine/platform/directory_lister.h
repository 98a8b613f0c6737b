// SPDX-License-Identifier: GPL-3.0-or-later
// directory_lister.h -- the platform service that lists the entries of a directory.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace quellrun {

// Lists directory entries. Implemented by the platform layer (the Qt backend reads the
// real file system; the null backend serves a fixed table for tests).
class TDirectoryLister {
 public:
  virtual ~TDirectoryLister() = default;

  // The names (without the directory) of the entries of `directory` that match `mask`,
  // a wildcard such as "*.map" compared without regard to letter case. Entries of every
  // kind are listed: plain, hidden and read-only files and directories; "." and ".." are
  // skipped. The order is case-insensitive name order, as the file system the game was
  // made for returned it; names equal but for case keep byte order. A missing or
  // unreadable directory gives an empty list.
  virtual std::vector<std::string> List(std::string_view directory, std::string_view mask) const = 0;
};

}  // namespace quellrun
