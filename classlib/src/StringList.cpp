// TStringList: adding lines and saving them as CR LF text.
//
// SaveToFile writes the whole text to a new file beside the target and renames it over the
// target only when every byte is written and flushed, so that a failure leaves the old file
// (or no file) rather than a half-written one.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "classlib/Classes.h"

namespace classlib {

namespace {

std::string ErrorText(const std::string& what, const std::string& path, int error) {
  return what + " \"" + path + "\": " + std::strerror(error);
}

// Closes a descriptor unless released; close is not retried, since the descriptor is gone
// after close returns, whatever it reports.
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

// A new, exclusively created file in the target's folder; throws, naming the file as the
// caller gave it, when none can be made.
int CreateSibling(const std::string& target, const std::string& shown, std::string& name) {
  static std::atomic<unsigned> counter{0};
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = folder + "." + base + ".tmp" + std::to_string(::getpid()) + "-" +
           std::to_string(counter.fetch_add(1));
    // 0666 less the umask, as any newly created file gets.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST) throw EFileError(ErrorText("Cannot create file", shown, errno));
  }
  throw EFileError(ErrorText("Cannot create file", shown, EEXIST));
}

}  // namespace

int TStringList::Add(const std::string& line) {
  lines_.push_back(line);
  return static_cast<int>(lines_.size()) - 1;
}

void TStringList::SaveToFile(const std::string& given_path) const {
  if (given_path.empty()) throw EFileError(ErrorText("Cannot create file", given_path, ENOENT));
  // Through a symbolic link to the file it names, so that the rename replaces that file and
  // not the link.
  std::string path = given_path;
  if (char* resolved = ::realpath(given_path.c_str(), nullptr)) {
    path = resolved;
    std::free(resolved);
  }
  struct stat existing {};
  const bool replacing = ::stat(path.c_str(), &existing) == 0;
  if (replacing && S_ISDIR(existing.st_mode)) {
    throw EFileError(ErrorText("Cannot create file", given_path, EISDIR));
  }

  std::string text;
  std::size_t length = 0;
  for (const std::string& line : lines_) length += line.size() + 2;
  text.reserve(length);
  for (const std::string& line : lines_) {
    text += line;
    text += "\r\n";
  }

  std::string temporary_path;
  FileDescriptor file(CreateSibling(path, given_path, temporary_path));
  TemporaryName temporary(temporary_path);
  // A replaced file keeps its permissions.
  if (replacing) ::fchmod(file.get(), existing.st_mode & 07777);

  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(file.get(), text.data() + written, text.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EFileError(ErrorText("Cannot write file", given_path, errno));
    }
    written += static_cast<std::size_t>(n);
  }
  if (::fsync(file.get()) != 0) throw EFileError(ErrorText("Cannot write file", given_path, errno));
  if (const int error = file.Close(); error != 0) {
    throw EFileError(ErrorText("Cannot write file", given_path, error));
  }
  if (::rename(temporary.path().c_str(), path.c_str()) != 0) {
    throw EFileError(ErrorText("Cannot create file", given_path, errno));
  }
  temporary.Release();
}

}  // namespace classlib
