// Private files on Windows: the folders of the current user's profile belong to that user alone
// through their access lists, and what is made in them inherits those lists. So only the
// missing folders on the way are made; the file is left to whoever first writes it. Whether a
// file may be written is told by its read-only attribute.
#include "os/PrivateFile.h"

#include <windows.h>

#include "os/Paths.h"
#include "os/Platform.h"

namespace os {

std::optional<PrivateFileFailure> PreparePrivateFile(const std::string& path) {
  std::size_t end = path.size();
  while (end > 0 && !IsPathDelimiter(path[end - 1])) --end;
  if (end <= 1) return std::nullopt;  // a bare file name, or one in the root folder
  const std::string folder = path.substr(0, end - 1);
  if (folder.back() == ':') return std::nullopt;  // the root of a drive
  if (!MakeDirs(folder)) return PrivateFileFailure{folder, LastError()};
  return std::nullopt;
}

std::optional<PrivateFileFailure> WriteAccessFailure(const std::string& path) {
  // Only the file's read-only attribute can be told without trying a write; a folder's access
  // list is left to the write that needs it.
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    return PrivateFileFailure{"", ErrorFromNative(ERROR_ACCESS_DENIED)};
  }
  return std::nullopt;
}

}  // namespace os
