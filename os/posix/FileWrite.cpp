// Atomic whole-file writes on POSIX: a new sibling file, written, flushed, renamed over the
// target.
#include "os/FileWrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace os {

namespace {

FileWriteFailure Failure(FileWriteFailure::Step step, int native) {
  return FileWriteFailure{step, ErrorFromNative(native)};
}

// Closes a descriptor unless closed; close is not retried, since the descriptor is gone after
// close returns, whatever it reports.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now and reports close's error number, 0 on success.
  int Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

// Removes the temporary file unless the rename has consumed it.
class TemporaryName {
 public:
  explicit TemporaryName(std::string path) : path_(std::move(path)) {}
  TemporaryName(const TemporaryName&) = delete;
  TemporaryName& operator=(const TemporaryName&) = delete;
  ~TemporaryName() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  const std::string& path() const { return path_; }
  void Release() { path_.clear(); }

 private:
  std::string path_;
};

// A new, exclusively created file in the target's folder: its descriptor, or -1 with error set.
int CreateSibling(const std::string& target, mode_t mode, std::string& name, int& error) {
  static std::atomic<unsigned> counter{0};
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = folder + "." + base + ".tmp" + std::to_string(::getpid()) + "-" +
           std::to_string(counter.fetch_add(1));
    // mode less the umask, as any newly created file gets.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) return fd;
    if (errno != EEXIST) {
      error = errno;
      return -1;
    }
  }
  error = EEXIST;
  return -1;
}

}  // namespace

std::optional<FileWriteFailure> WriteFileAtomically(const std::string& given_path,
                                                    std::string_view bytes, FileAccess access) {
  using Step = FileWriteFailure::Step;
  if (given_path.empty()) return Failure(Step::kCreate, ENOENT);
  // Through a symbolic link to the file it names, so that the rename replaces that file and
  // not the link.
  std::string path = given_path;
  if (char* resolved = ::realpath(given_path.c_str(), nullptr)) {
    path = resolved;
    std::free(resolved);
  }
  struct stat existing {};
  const bool replacing = ::stat(path.c_str(), &existing) == 0;
  if (replacing && S_ISDIR(existing.st_mode)) return Failure(Step::kCreate, EISDIR);

  std::string temporary_path;
  int error = 0;
  const bool owner_only = access == FileAccess::kOwnerOnly;
  FileDescriptor file(CreateSibling(path, owner_only ? 0600 : 0666, temporary_path, error));
  if (file.get() < 0) return Failure(Step::kCreate, error);
  TemporaryName temporary(temporary_path);
  if (owner_only) {
    // The file was never open to anyone else; a umask that took the owner's own bits away
    // does not get to make it unreadable to the owner.
    if (::fchmod(file.get(), 0600) != 0) return Failure(Step::kCreate, errno);
  } else if (replacing) {
    // A replaced file keeps its permissions.
    ::fchmod(file.get(), existing.st_mode & 07777);
  }

  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(file.get(), bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Failure(Step::kWrite, errno);
    }
    written += static_cast<std::size_t>(n);
  }
  if (::fsync(file.get()) != 0) return Failure(Step::kWrite, errno);
  if (const int close_error = file.Close(); close_error != 0) {
    return Failure(Step::kWrite, close_error);
  }
  if (::rename(temporary.path().c_str(), path.c_str()) != 0) {
    return Failure(Step::kCreate, errno);
  }
  temporary.Release();
  return std::nullopt;
}

}  // namespace os
