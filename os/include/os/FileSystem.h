// Files and directories as the class library's file search sees them.
//
// Attributes are the Windows attribute bits, mapped from POSIX:
//   directory  a directory, or a symbolic link to one;
//   hidden     the name begins with ".";
//   system     neither a regular file nor a directory: devices, pipes, sockets, dangling links;
//   read-only  the user may not write it (access(W_OK) fails);
//   volume     never;
//   archive    a regular file, or a symbolic link to one.
// "." and ".." are directories only: never hidden, so that a search that leaves out hidden
// entries still sees them.
//
// A reader asked for kinds only (EntryDetail::kKinds) takes them from the directory listing
// itself where the system gives the type there, and examines only entries of unknown type and
// symbolic links: that costs what the listing costs. Such entries carry the directory, hidden,
// system and archive bits; read-only, size and time stay 0. It asks once whether the folder may
// be searched, and refuses one that may only be read (EACCES), whose files could not be reached.
#pragma once

#include "os/Api.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "os/Platform.h"  // kPathDelim: this platform's own header

namespace os {

enum FileAttr : unsigned {
  kAttrReadOnly = 0x01,
  kAttrHidden = 0x02,
  kAttrSystem = 0x04,
  kAttrVolume = 0x08,
  kAttrDirectory = 0x10,
  kAttrArchive = 0x20,
};

// The identity of a file: the same (device, inode) means the same file.
struct FileId {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileId&, const FileId&) = default;
};

struct DirEntry {
  std::string name;
  unsigned attributes = 0;  // FileAttr bits
  std::int64_t size = 0;
  std::int64_t modified = 0;  // seconds since the epoch
};

// What a reader fills in of each entry.
enum class EntryDetail {
  kFull,   // every attribute bit, the size and the modification time
  kKinds,  // the name and the directory, hidden, system and archive bits only
};

// Reads one directory's entries, "." and ".." included, in the order the system gives them.
// Move-only; the destructor closes the directory.
class QZ_OS_API DirReader {
 public:
  // Empty when the directory cannot be opened (missing, not a directory, no access); then
  // *error, when given, receives the system's error number (os::ErrorFromNative classifies
  // it).
  static std::optional<DirReader> Open(const std::string& dir, int* error = nullptr,
                                       EntryDetail detail = EntryDetail::kFull);
  DirReader(DirReader&&) noexcept;
  DirReader& operator=(DirReader&&) noexcept;
  DirReader(const DirReader&) = delete;
  DirReader& operator=(const DirReader&) = delete;
  ~DirReader();

  // The next entry, or empty at the end. An entry that disappears between being listed and
  // being examined is passed over.
  std::optional<DirEntry> Next();
  // The same into entry, every field of it set afresh; its name keeps its storage from one
  // entry to the next, so a long listing allocates nothing per entry. False at the end.
  bool Next(DirEntry& entry);

 private:
  struct State;
  explicit DirReader(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// One directory's entries, read at once for a search that needs only their kinds: the names of
// the directories and the regular files (symbolic links counted as what they point at) that are
// not hidden, in the order the system gives them, without "." and "..", each name after the one
// before in one buffer. Devices, pipes, sockets and dangling links are left out, as a search for
// files and directories leaves out system entries.
struct DirListing {
  struct Entry {
    std::uint32_t name = 0;  // where the name begins in names
    std::uint32_t length = 0;
    bool directory = false;
  };
  std::string names;
  std::vector<Entry> entries;
  bool hasIdentity = false;
  FileId identity;  // the directory's own, as IdentityOf gives it, when hasIdentity

  std::string_view Name(const Entry& entry) const {
    return {names.data() + entry.name, entry.length};
  }
  void Clear() {
    names.clear();
    entries.clear();
  }
};

#if !defined(_WIN32)
// Reads dir whole into listing (its old contents dropped, its storage kept): the listing itself
// in large reads (getdents64 on Linux, with a buffer of a megabyte), a stat only for symbolic
// links and entries of unknown type, and one stat of the directory, which gives its identity and
// fails for a directory that may be read but not searched. False, with *error set when given,
// when the directory cannot be opened or searched.
QZ_OS_API bool ReadDirListing(const std::string& dir, DirListing& listing, int* error = nullptr);
#endif

// True when path names an existing directory (following symbolic links).
QZ_OS_API bool DirectoryExists(const std::string& path);
// True when path names an existing file that is not a directory.
QZ_OS_API bool FileExists(const std::string& path);
// The identity of the file at path (following symbolic links), or empty.
QZ_OS_API std::optional<FileId> IdentityOf(const std::string& path);

}  // namespace os
