// POSIX directory reading and file tests, with the Windows attribute mapping of FileSystem.h.
#include "os/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

namespace os {

namespace {

bool IsDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// The attribute bits of a file of the given (already resolved) status.
unsigned TypeAttributes(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return kAttrDirectory;
  if (S_ISREG(st.st_mode)) return kAttrArchive;
  return kAttrSystem;
}

}  // namespace

// The attribute bits of the entry name in the directory fd, following a symbolic link; empty
// when the entry has vanished. A dangling link is a system file.
std::optional<unsigned> StatAttributes(int fd, const char* name, struct stat* st) {
  if (fstatat(fd, name, st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;  // vanished
  if (!S_ISLNK(st->st_mode)) return TypeAttributes(*st);
  struct stat target {};
  if (fstatat(fd, name, &target, 0) != 0) return kAttrSystem;  // a dangling link
  *st = target;
  return TypeAttributes(*st);
}

// The attribute bits that the listing's own type gives, without a system call; empty where
// the type is unknown or the entry is a symbolic link, which must be examined.
std::optional<unsigned> ListedAttributes(const dirent& raw) {
#ifdef DT_UNKNOWN
  switch (raw.d_type) {
    case DT_DIR:
      return kAttrDirectory;
    case DT_REG:
      return kAttrArchive;
    case DT_LNK:
    case DT_UNKNOWN:
      return std::nullopt;
    default:
      return kAttrSystem;  // devices, pipes, sockets
  }
#else
  (void)raw;
  return std::nullopt;
#endif
}

struct DirReader::State {
  DIR* dir = nullptr;
  int fd = -1;  // dirfd(dir), owned by dir
  EntryDetail detail = EntryDetail::kFull;

  ~State() {
    // closedir is not retried: the stream is released even when it reports an error.
    if (dir != nullptr) closedir(dir);
  }
};

DirReader::DirReader(std::unique_ptr<State> state) : state_(std::move(state)) {}
DirReader::DirReader(DirReader&&) noexcept = default;
DirReader& DirReader::operator=(DirReader&&) noexcept = default;
DirReader::~DirReader() = default;

std::optional<DirReader> DirReader::Open(const std::string& dir, int* error, EntryDetail detail) {
  if (dir.empty()) {
    if (error != nullptr) *error = ENOENT;
    return std::nullopt;
  }
  DIR* handle = opendir(dir.c_str());
  if (handle == nullptr) {
    if (error != nullptr) *error = errno;
    return std::nullopt;
  }
  auto state = std::make_unique<State>();
  state->dir = handle;
  state->fd = dirfd(handle);
  state->detail = detail;
  // A folder that may be read but not searched (no execute permission) lists names whose files
  // cannot be reached. The full reader finds that out from each entry's stat; the kinds reader
  // reads no entry, so it asks once for the folder: such a folder cannot be searched.
  if (detail == EntryDetail::kKinds && faccessat(state->fd, ".", X_OK, AT_EACCESS) != 0) {
    if (error != nullptr) *error = errno;
    return std::nullopt;
  }
  return DirReader(std::move(state));
}

std::optional<DirEntry> DirReader::Next() {
  DirEntry entry;
  if (!Next(entry)) return std::nullopt;
  return entry;
}

bool DirReader::Next(DirEntry& entry) {
  if (!state_) return false;
  for (;;) {
    const dirent* raw = readdir(state_->dir);
    if (raw == nullptr) return false;  // the end, or a read error: no more entries
    const char* name = raw->d_name;

    entry.size = 0;
    entry.modified = 0;
    if (state_->detail == EntryDetail::kKinds) {
      std::optional<unsigned> attributes = ListedAttributes(*raw);
      if (!attributes) {
        struct stat st {};
        attributes = StatAttributes(state_->fd, name, &st);
        if (!attributes) continue;  // vanished
      }
      entry.attributes = *attributes;
    } else {
      // One lstat per entry; a second stat only for symbolic links, to see what they point at.
      struct stat st {};
      const std::optional<unsigned> attributes = StatAttributes(state_->fd, name, &st);
      if (!attributes) continue;  // vanished
      entry.attributes = *attributes;
      // Only a refusal counts as read-only; a dangling link has nothing to refuse.
      if (faccessat(state_->fd, name, W_OK, 0) != 0 &&
          (errno == EACCES || errno == EROFS || errno == EPERM)) {
        entry.attributes |= kAttrReadOnly;
      }
      entry.size =
          (entry.attributes & kAttrDirectory) != 0 ? 0 : static_cast<std::int64_t>(st.st_size);
      entry.modified = static_cast<std::int64_t>(st.st_mtime);
    }
    if (IsDotOrDotDot(name)) {
      entry.attributes = kAttrDirectory;
    } else if (name[0] == '.') {
      entry.attributes |= kAttrHidden;
    }
    entry.name.assign(name);
    return true;
  }
}

namespace {

// A directory opened for reading; closed with the object.
class OpenDirectory {
 public:
  explicit OpenDirectory(const std::string& path)
      : fd_(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
  ~OpenDirectory() {
    if (fd_ >= 0) close(fd_);  // a directory has nothing that close could lose
  }
  OpenDirectory(const OpenDirectory&) = delete;
  OpenDirectory& operator=(const OpenDirectory&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Adds the entry of this type (the listing's d_type) to listing unless the search leaves it out,
// examining a symbolic link or an entry of unknown type in the directory fd; false when the
// names would pass what the listing can hold.
bool Listed(unsigned char type, const char* name, int fd, DirListing& listing) {
  if (name[0] == '.') return true;  // hidden, ".", "..": left out
  bool directory = false;
  switch (type) {
    case DT_DIR:
      directory = true;
      break;
    case DT_REG:
      break;
    case DT_LNK:
    case DT_UNKNOWN: {
      struct stat st {};
      const std::optional<unsigned> attributes = StatAttributes(fd, name, &st);
      if (!attributes || (*attributes & (kAttrDirectory | kAttrArchive)) == 0) return true;
      directory = (*attributes & kAttrDirectory) != 0;
      break;
    }
    default:
      return true;  // devices, pipes, sockets
  }
  const std::size_t length = std::strlen(name);
  if (listing.names.size() + length > UINT32_MAX) return false;
  listing.entries.push_back({static_cast<std::uint32_t>(listing.names.size()),
                             static_cast<std::uint32_t>(length), directory});
  listing.names.append(name, length);
  return true;
}

}  // namespace

bool ReadDirListing(const std::string& dir, DirListing& listing, int* error) {
  listing.Clear();
  listing.hasIdentity = false;
  auto fail = [&](int code) {
    if (error != nullptr) *error = code;
    listing.Clear();
    return false;
  };
  if (dir.empty()) return fail(ENOENT);
  OpenDirectory directory(dir);
  if (directory.fd() < 0) return fail(errno);
  // "." is looked up in the directory itself, which needs the right to search it: a folder
  // that may be read but not searched fails here, and its files could not be reached.
  struct stat st {};
  if (fstatat(directory.fd(), ".", &st, 0) != 0) return fail(errno);
  listing.identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  listing.hasIdentity = true;
#if defined(__linux__)
  // A small directory is read into a buffer on the stack; one whose first read fills most of it
  // goes on with a megabyte from the heap, so that a large directory takes few system calls.
  constexpr std::size_t kSmall = std::size_t{32} << 10;
  constexpr std::size_t kLarge = std::size_t{1} << 20;
  alignas(struct dirent64) char small[kSmall];
  std::unique_ptr<char[]> large;
  char* buffer = small;
  std::size_t size = kSmall;
  for (;;) {
    const ssize_t got = getdents64(directory.fd(), buffer, size);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return fail(errno);
    if (got == 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* raw = reinterpret_cast<const struct dirent64*>(buffer + at);
      if (!Listed(raw->d_type, raw->d_name, directory.fd(), listing)) return fail(EOVERFLOW);
      at += raw->d_reclen;
    }
    if (!large && static_cast<std::size_t>(got) > kSmall / 2) {
      large = std::make_unique_for_overwrite<char[]>(kLarge);
      buffer = large.get();
      size = kLarge;
    }
  }
#else
  DIR* stream = fdopendir(dup(directory.fd()));
  if (stream == nullptr) return fail(errno);
  while (const dirent* raw = readdir(stream)) {
#ifdef DT_UNKNOWN
    const unsigned char type = raw->d_type;
#else
    const unsigned char type = 0;
#endif
    if (!Listed(type, raw->d_name, dirfd(stream), listing)) {
      closedir(stream);
      return fail(EOVERFLOW);
    }
  }
  closedir(stream);
#endif
  return true;
}

bool DirectoryExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::optional<FileId> IdentityOf(const std::string& path) {
  struct stat st {};
  if (path.empty() || stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

}  // namespace os
