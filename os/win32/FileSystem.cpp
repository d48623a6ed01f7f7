// Windows directory reading and file tests, through the wide calls on "\\?\" paths, so that a
// folder of any length is searched as the existence tests see it; names cross into the ANSI
// code page here, at the edge of the OS layer. The attribute bits are the file's own: FileAttr
// has the values of the FILE_ATTRIBUTE_* bits it names. The listing carries every attribute, the
// size and the time, so both kinds of reader cost one listing; FindExInfoBasic leaves out the
// short names, and FIND_FIRST_EX_LARGE_FETCH asks for the entries in large batches. A name that
// the code page cannot hold is given by its short name, which opens the same file; one without
// a short name that fits is left out, as no ANSI program could open it.
#include "os/FileSystem.h"

#include <windows.h>

#include <optional>
#include <string>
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

// text in the ANSI code page, or nothing when a character has no place in it.
std::optional<std::string> Ansi(const wchar_t* text) {
  BOOL lost = FALSE;
  const int length =
      WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text, -1, nullptr, 0, nullptr, &lost);
  if (length <= 0 || lost) return std::nullopt;
  std::string ansi(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text, -1, ansi.data(), length, nullptr, &lost);
  ansi.pop_back();  // the terminating NUL
  if (lost) return std::nullopt;
  return ansi;
}

// An ANSI path as the wide calls take it: made whole (GetFullPathNameW resolves "." and "..",
// turns "/" into "\\" and the drive's own folder in "C:name"), then marked "\\?\" (or
// "\\?\UNC\" for a share), which lifts the MAX_PATH limit. Empty when it does not convert.
std::wstring LongPath(const std::string& path) {
  const int length = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), length);
  const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return {};
  std::wstring full(needed, L'\0');
  const DWORD written = GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
  if (written == 0 || written >= needed) return {};
  full.resize(written);
  if (full.starts_with(L"\\\\?\\")) return full;
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// The name an entry is listed by: its own, or its short name where the code page cannot hold
// the name; nothing when neither fits.
std::optional<std::string> ListedName(const std::wstring& folder, const WIN32_FIND_DATAW& data) {
  if (std::optional<std::string> name = Ansi(data.cFileName)) return name;
  const std::wstring path = folder + data.cFileName;
  const DWORD needed = GetShortPathNameW(path.c_str(), nullptr, 0);
  if (needed == 0) return std::nullopt;
  std::wstring shortPath(needed, L'\0');
  const DWORD written = GetShortPathNameW(path.c_str(), shortPath.data(), needed);
  if (written == 0 || written >= needed) return std::nullopt;
  shortPath.resize(written);
  const std::size_t slash = shortPath.find_last_of(L'\\');
  const std::wstring shortName =
      slash == std::wstring::npos ? shortPath : shortPath.substr(slash + 1);
  if (shortName == data.cFileName) return std::nullopt;
  return Ansi(shortName.c_str());
}

DirEntry EntryOf(const WIN32_FIND_DATAW& data, std::string name, EntryDetail detail) {
  DirEntry entry;
  entry.name = std::move(name);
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

// The attributes of the file at path, or INVALID_FILE_ATTRIBUTES; through the same long path as
// the search, so that the two agree on every folder.
DWORD AttributesOf(const std::string& path) {
  const std::wstring wide = LongPath(path);
  if (wide.empty()) return INVALID_FILE_ATTRIBUTES;
  return GetFileAttributesW(wide.c_str());
}

}  // namespace

struct DirReader::State {
  HANDLE find = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAW pending{};  // the entry FindFirstFileExW gave, not yet handed out
  bool has_pending = false;
  EntryDetail detail = EntryDetail::kFull;
  std::wstring folder;  // the long path of the folder, ending in "\\"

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
  auto state = std::make_unique<State>();
  state->detail = detail;
  state->folder = LongPath(dir);
  if (state->folder.empty()) {
    if (error != nullptr) *error = ERROR_PATH_NOT_FOUND;
    return std::nullopt;
  }
  if (state->folder.back() != L'\\') state->folder += L'\\';
  const std::wstring pattern = state->folder + L'*';
  state->find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &state->pending,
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
  for (;;) {
    WIN32_FIND_DATAW data{};
    if (state_->has_pending) {
      state_->has_pending = false;
      data = state_->pending;
    } else if (!FindNextFileW(state_->find, &data)) {
      return std::nullopt;  // the end, or a read error
    }
    if (std::optional<std::string> name = ListedName(state_->folder, data))
      return EntryOf(data, std::move(*name), state_->detail);
  }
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
  const std::wstring wide = LongPath(path);
  if (wide.empty()) return std::nullopt;
  const HANDLE file =
      CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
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
