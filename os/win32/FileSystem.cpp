// Windows directory reading (FindFirstFileExA/FindNextFileA) and file tests. The attribute bits
// are the file's own: FileAttr has the values of the FILE_ATTRIBUTE_* bits it names. The listing
// carries every attribute, the size and the time, so both kinds of reader cost one listing;
// FindExInfoBasic leaves out the short names that nothing here reads, and
// FIND_FIRST_EX_LARGE_FETCH asks for the entries in large batches.
#include "os/FileSystem.h"

#include <windows.h>

#include <utility>

namespace os {

namespace {

static_assert(kAttrReadOnly == FILE_ATTRIBUTE_READONLY && kAttrHidden == FILE_ATTRIBUTE_HIDDEN &&
              kAttrSystem == FILE_ATTRIBUTE_SYSTEM && kAttrDirectory == FILE_ATTRIBUTE_DIRECTORY &&
              kAttrArchive == FILE_ATTRIBUTE_ARCHIVE);

constexpr unsigned kKnownAttributes =
    kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrDirectory | kAttrArchive;

// FILETIME counts 100 ns steps from 1601-01-01; the epoch is 11644473600 s later.
std::int64_t UnixSeconds(const FILETIME& time) {
  const std::uint64_t ticks =
      (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  return static_cast<std::int64_t>(ticks / 10000000u) - 11644473600;
}

constexpr unsigned kKindAttributes = kAttrHidden | kAttrSystem | kAttrDirectory | kAttrArchive;

DirEntry EntryOf(const WIN32_FIND_DATAA& data, EntryDetail detail) {
  DirEntry entry;
  entry.name = data.cFileName;
  if (detail == EntryDetail::kKinds) {
    entry.attributes = data.dwFileAttributes & kKindAttributes;
    return entry;
  }
  entry.attributes = data.dwFileAttributes & kKnownAttributes;
  entry.size =
      (entry.attributes & kAttrDirectory) != 0
          ? 0
          : static_cast<std::int64_t>((static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) |
                                      data.nFileSizeLow);
  entry.modified = UnixSeconds(data.ftLastWriteTime);
  return entry;
}

// The attributes of the file at path, or INVALID_FILE_ATTRIBUTES. Paths of MAX_PATH characters
// or more go through the wide API with the "\\?\" prefix, which has no such limit.
DWORD AttributesOf(const std::string& path) {
  if (path.size() < MAX_PATH) return GetFileAttributesA(path.c_str());
  const int length = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
  if (length <= 0) return INVALID_FILE_ATTRIBUTES;
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), length);
  wide.pop_back();  // the terminating NUL
  for (wchar_t& c : wide) c = c == L'/' ? L'\\' : c;
  const bool absolute = wide.size() > 2 && wide[1] == L':' && wide[2] == L'\\';
  if (absolute) wide.insert(0, L"\\\\?\\");
  return GetFileAttributesW(wide.c_str());
}

}  // namespace

struct DirReader::State {
  HANDLE find = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAA pending{};  // the entry FindFirstFileA gave, not yet handed out
  bool has_pending = false;
  EntryDetail detail = EntryDetail::kFull;

  ~State() {
    if (find != INVALID_HANDLE_VALUE) FindClose(find);
  }
};

DirReader::DirReader(std::unique_ptr<State> state) : state_(std::move(state)) {}
DirReader::DirReader(DirReader&&) noexcept = default;
DirReader& DirReader::operator=(DirReader&&) noexcept = default;
DirReader::~DirReader() = default;

std::optional<DirReader> DirReader::Open(const std::string& dir, int* error, EntryDetail detail) {
  if (dir.empty()) {
    if (error != nullptr) *error = ERROR_PATH_NOT_FOUND;
    return std::nullopt;
  }
  std::string pattern = dir;
  if (!IsPathDelimiter(pattern.back()) && pattern.back() != ':') pattern += kPathDelim;
  pattern += '*';
  auto state = std::make_unique<State>();
  state->detail = detail;
  state->find = FindFirstFileExA(pattern.c_str(), FindExInfoBasic, &state->pending,
                                 FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (state->find == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    // An empty root folder has no entry at all: that is a folder without entries, not a failure.
    if (code == ERROR_FILE_NOT_FOUND && DirectoryExists(dir)) return DirReader(std::move(state));
    // A file in place of the folder: the system says "invalid name" or "not found" for that.
    if (error != nullptr) *error = static_cast<int>(FileExists(dir) ? ERROR_DIRECTORY : code);
    return std::nullopt;
  }
  state->has_pending = true;
  return DirReader(std::move(state));
}

std::optional<DirEntry> DirReader::Next() {
  if (!state_ || state_->find == INVALID_HANDLE_VALUE) return std::nullopt;
  if (state_->has_pending) {
    state_->has_pending = false;
    return EntryOf(state_->pending, state_->detail);
  }
  WIN32_FIND_DATAA data{};
  if (!FindNextFileA(state_->find, &data)) return std::nullopt;  // the end, or a read error
  return EntryOf(data, state_->detail);
}

bool DirReader::Next(DirEntry& entry) {
  std::optional<DirEntry> next = Next();
  if (!next) return false;
  entry = std::move(*next);
  return true;
}

bool DirectoryExists(const std::string& path) {
  if (path.empty()) return false;
  const DWORD attributes = AttributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool FileExists(const std::string& path) {
  if (path.empty()) return false;
  const DWORD attributes = AttributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::optional<FileId> IdentityOf(const std::string& path) {
  if (path.empty()) return std::nullopt;
  // FILE_FLAG_BACKUP_SEMANTICS opens folders too; no access right is needed for the identity.
  const HANDLE file =
      CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool ok = GetFileInformationByHandle(file, &info) != 0;
  CloseHandle(file);
  if (!ok) return std::nullopt;
  return FileId{info.dwVolumeSerialNumber,
                (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

}  // namespace os
