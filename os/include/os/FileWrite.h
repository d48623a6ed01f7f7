// Whole-file writes that never leave a half-written file.
#pragma once

#include "os/Api.h"

#include <optional>
#include <string>
#include <string_view>

#include "os/Error.h"

namespace os {

struct FileWriteFailure {
  enum class Step { kCreate, kWrite };
  Step step = Step::kCreate;  // making the file, or writing and replacing it
  Error error;
};

// Who may read and write the file that WriteFileAtomically writes.
enum class FileAccess {
  kUsual,      // a new file as any new file (on POSIX 0666 less the umask); a replaced file
               // keeps its permissions
  kOwnerOnly,  // the user's private data: on POSIX mode 0600 whatever the umask and whatever
               // the replaced file allowed; on Windows the usual access of the user's files
};

// Writes bytes, exactly as given (no line-end translation), as the whole new content of the
// file at path, atomically: the bytes go to a new file beside the target, which replaces the
// target only once every byte is written and flushed, so that a failure or a kill leaves the
// old file (or no file), never a part of the new one. Its permissions follow access;
// a path that leads through a symbolic link replaces the file that the link names.
// Empty on success.
QZ_OS_API std::optional<FileWriteFailure> WriteFileAtomically(
    const std::string& path, std::string_view bytes, FileAccess access = FileAccess::kUsual);

}  // namespace os
