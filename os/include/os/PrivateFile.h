// Files that hold the current user's own data (the registry hive, above all): made so that only
// that user can read or write them.
#pragma once

#include "os/Api.h"

#include <optional>
#include <string>

#include "os/Error.h"

namespace os {

struct PrivateFileFailure {
  std::string folder;  // the folder that could not be made (or written); "" for the file itself
  Error error;
};

// Makes the folders missing on the way to the file at path, and the file itself when it is
// missing (empty), private to the current user: on POSIX a new folder is mode 0700 and a new
// file 0600, whatever the umask. A file or folder that exists already keeps its mode (the user
// may have chosen it). Empty on success, also when everything existed.
QZ_OS_API std::optional<PrivateFileFailure> PreparePrivateFile(const std::string& path);

// What keeps this process from changing the file at path and the files beside it: the file
// itself when it may not be written (folder ""), else its folder when no file may be made
// there, with the system's reason (a read-only file system counts, for every user). Empty when
// both may be written, and where the platform cannot tell (a folder on Windows).
QZ_OS_API std::optional<PrivateFileFailure> WriteAccessFailure(const std::string& path);

}  // namespace os
