// Files that hold the current user's own data (the registry hive, above all): made so that only
// that user can read or write them.
#pragma once

#include "os/Api.h"

#include <optional>
#include <string>

#include "os/Error.h"

namespace os {

struct PrivateFileFailure {
  std::string folder;  // the folder that could not be made; "" when it was the file itself
  Error error;
};

// Makes the folders missing on the way to the file at path, and the file itself when it is
// missing (empty), private to the current user: on POSIX a new folder is mode 0700 and a new
// file 0600, whatever the umask. A file or folder that exists already keeps its mode (the user
// may have chosen it). Empty on success, also when everything existed.
QZ_OS_API std::optional<PrivateFileFailure> PreparePrivateFile(const std::string& path);

}  // namespace os
