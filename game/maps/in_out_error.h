// SPDX-License-Identifier: GPL-3.0-or-later
// in_out_error.h -- the standard input/output error raised when a data file cannot be read.
#pragma once
#include <stdexcept>
#include <string>

namespace quellrun {

// A file could not be opened or read. `ErrorCode` is the system's error number in the
// numbering the game's messages use (2 file not found, 3 invalid filename / missing
// directory, 4 too many open files, 5 access denied, anything else "I/O error %d").
class EInOutError : public std::runtime_error {
 public:
  explicit EInOutError(int errorCode);

  int ErrorCode() const { return errorCode_; }

  // The message for an error number: "File not found", "Invalid filename",
  // "Too many open files", "File access denied", otherwise "I/O error <code>".
  static std::string MessageFor(int errorCode);

  // Translates a C library errno value met while opening or reading `path` into the
  // error number above. A missing file whose directory is missing too counts as an
  // invalid filename (3), as a missing "maps" directory should.
  static int CodeFromErrno(int err, const std::string& path);

 private:
  int errorCode_;
};

}  // namespace quellrun
