// Atomic whole-file writes on Windows: a new sibling file, written in binary, flushed, and moved
// over the target with MoveFileExA(MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH).
#include "os/FileWrite.h"

#include <windows.h>

#include <atomic>
#include <string>

#include "os/Platform.h"

namespace os {

namespace {

FileWriteFailure Failure(FileWriteFailure::Step step, DWORD native) {
  return FileWriteFailure{step, ErrorFromNative(static_cast<int>(native))};
}

// Closes a file handle unless closed.
class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  HANDLE get() const { return handle_; }
  // Closes now; false when CloseHandle reports a failure.
  bool Close() {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return CloseHandle(handle) != 0;
  }

 private:
  HANDLE handle_;
};

// Deletes the temporary file unless the move has consumed it.
class TemporaryName {
 public:
  explicit TemporaryName(std::string path) : path_(std::move(path)) {}
  TemporaryName(const TemporaryName&) = delete;
  TemporaryName& operator=(const TemporaryName&) = delete;
  ~TemporaryName() {
    if (!path_.empty()) DeleteFileA(path_.c_str());
  }
  const std::string& path() const { return path_; }
  void Release() { path_.clear(); }

 private:
  std::string path_;
};

// A new, exclusively created file in the target's folder, or INVALID_HANDLE_VALUE with error.
HANDLE CreateSibling(const std::string& target, std::string& name, DWORD& error) {
  static std::atomic<unsigned> counter{0};
  std::size_t slash = target.size();
  while (slash > 0 && !IsPathDelimiter(target[slash - 1]) && target[slash - 1] != ':') --slash;
  const std::string folder = target.substr(0, slash);
  const std::string base = target.substr(slash);
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = folder + "." + base + ".tmp" + std::to_string(GetCurrentProcessId()) + "-" +
           std::to_string(counter.fetch_add(1));
    const HANDLE handle = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) return handle;
    error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return handle;
  }
  error = ERROR_FILE_EXISTS;
  return INVALID_HANDLE_VALUE;
}

}  // namespace

// The user's files are the user's alone by the profile folder's inherited access, so both kinds
// of access are the usual one here.
std::optional<FileWriteFailure> WriteFileAtomically(const std::string& path, std::string_view bytes,
                                                    FileAccess /*access*/) {
  using Step = FileWriteFailure::Step;
  if (path.empty()) return Failure(Step::kCreate, ERROR_PATH_NOT_FOUND);
  const DWORD existing = GetFileAttributesA(path.c_str());
  // A folder, or a read-only file, is never replaced (Windows refuses to move a file over a
  // read-only one; Wine would replace it, so it is refused here, before anything is written).
  if (existing != INVALID_FILE_ATTRIBUTES &&
      (existing & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
    return Failure(Step::kCreate, ERROR_ACCESS_DENIED);
  }

  std::string temporary_path;
  DWORD error = 0;
  FileHandle file(CreateSibling(path, temporary_path, error));
  if (file.get() == INVALID_HANDLE_VALUE) return Failure(Step::kCreate, error);
  TemporaryName temporary(temporary_path);

  std::size_t written = 0;
  while (written < bytes.size()) {
    const std::size_t chunk = std::min<std::size_t>(bytes.size() - written, 1u << 30);
    DWORD n = 0;
    if (!WriteFile(file.get(), bytes.data() + written, static_cast<DWORD>(chunk), &n, nullptr)) {
      return Failure(Step::kWrite, GetLastError());
    }
    written += n;
  }
  if (!FlushFileBuffers(file.get())) return Failure(Step::kWrite, GetLastError());
  if (!file.Close()) return Failure(Step::kWrite, GetLastError());
  // A replaced file keeps its attributes (hidden, system, archive), as a replace on POSIX keeps
  // the permissions.
  if (existing != INVALID_FILE_ATTRIBUTES) {
    SetFileAttributesA(temporary.path().c_str(), existing);
  }
  if (!MoveFileExA(temporary.path().c_str(), path.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return Failure(Step::kCreate, GetLastError());
  }
  temporary.Release();
  return std::nullopt;
}

}  // namespace os
