// Private files on POSIX: new folders 0700 and new files 0600, set with chmod after creation so
// that no umask can widen or narrow them; and whether a file and its folder may be written, as
// faccessat tells (a read-only file system included).
#include "os/PrivateFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace os {
namespace {

constexpr mode_t kPrivateFolder = S_IRWXU;          // 0700
constexpr mode_t kPrivateFile = S_IRUSR | S_IWUSR;  // 0600

// Makes the folder unless it exists; a folder made here gets the private mode.
std::optional<Error> MakePrivateFolder(const std::string& folder) {
  if (mkdir(folder.c_str(), kPrivateFolder) == 0) {
    if (chmod(folder.c_str(), kPrivateFolder) != 0) return LastError();
    return std::nullopt;
  }
  const int made = errno;
  struct stat info {};
  if (made == EEXIST && stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    return std::nullopt;
  }
  return ErrorFromNative(made == EEXIST ? ENOTDIR : made);
}

}  // namespace

std::optional<PrivateFileFailure> PreparePrivateFile(const std::string& path) {
  // Every prefix that ends before a "/" is a folder on the way (the root excepted).
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    const std::string folder = path.substr(0, slash);
    if (folder.back() == '/') continue;  // "a//b"
    if (auto error = MakePrivateFolder(folder)) return PrivateFileFailure{folder, *error};
  }
  // O_EXCL: only a file made here is touched; one that exists (even a link) keeps its mode.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kPrivateFile);
  if (fd < 0) {
    if (errno == EEXIST) return std::nullopt;
    return PrivateFileFailure{"", LastError()};
  }
  const bool privateMode = fchmod(fd, kPrivateFile) == 0;
  const Error error = privateMode ? Error{} : LastError();
  close(fd);
  if (!privateMode) {
    unlink(path.c_str());  // no file that others could read is left behind
    return PrivateFileFailure{"", error};
  }
  return std::nullopt;
}

std::optional<PrivateFileFailure> WriteAccessFailure(const std::string& path) {
  // The effective ids decide, as they do for the writes themselves.
  if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
    return PrivateFileFailure{"", LastError()};
  }
  const std::size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : path.substr(0, slash);
  if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    return PrivateFileFailure{folder, LastError()};
  }
  return std::nullopt;
}

}  // namespace os
