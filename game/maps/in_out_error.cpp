// SPDX-License-Identifier: GPL-3.0-or-later
// in_out_error.cpp -- error numbers and messages of the standard input/output error.
#include "game/maps/in_out_error.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace quellrun {

namespace {

// Error numbers as the game reports them (the numbering of its original platform).
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kTooManyOpenFiles = 4;
constexpr int kAccessDenied = 5;
constexpr int kReadFault = 30;
constexpr int kInvalidName = 123;
constexpr int kNameTooLong = 206;

bool DirectoryOfExists(const std::string& path) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (parent.empty()) return true;
  std::error_code ec;
  return std::filesystem::is_directory(parent, ec);
}

}  // namespace

EInOutError::EInOutError(int errorCode) : std::runtime_error(MessageFor(errorCode)), errorCode_(errorCode) {}

std::string EInOutError::MessageFor(int errorCode) {
  switch (errorCode) {
    case kFileNotFound: return "File not found";
    case kPathNotFound: return "Invalid filename";
    case kTooManyOpenFiles: return "Too many open files";
    case kAccessDenied: return "File access denied";
    default: return "I/O error " + std::to_string(errorCode);
  }
}

int EInOutError::CodeFromErrno(int err, const std::string& path) {
  switch (err) {
    case ENOENT: return DirectoryOfExists(path) ? kFileNotFound : kPathNotFound;
    case ENOTDIR:
    case ELOOP: return kPathNotFound;
    case EMFILE:
    case ENFILE: return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return kAccessDenied;  // a directory named like a map is refused as access
    case EIO:
    case EINTR: return kReadFault;
    case EINVAL:
    case EILSEQ: return kInvalidName;
    case ENAMETOOLONG: return kNameTooLong;
    default: return err;
  }
}

}  // namespace quellrun
