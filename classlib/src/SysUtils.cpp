// Text helpers and the file search, over the OS layer's directory reader.
#include "classlib/SysUtils.h"

#include <cstdint>
#include <optional>

#include "os/Error.h"
#include "os/FileSystem.h"

namespace classlib {

namespace {

// Works on ASCII letters only. Bytes from 128 up come back as they are, so a multi-byte UTF-8
// character passes through every caller intact.
constexpr unsigned char AsciiUpper(unsigned char c) {
  return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - ('a' - 'A')) : c;
}
constexpr unsigned char AsciiLower(unsigned char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// The caller must make sure that at + pattern.size() does not exceed text.size(), since nothing is
// checked here. An empty pattern matches anywhere.
bool SameTextAt(std::string_view text, std::size_t at, std::string_view pattern) {
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (AsciiUpper(static_cast<unsigned char>(text[at + i])) !=
        AsciiUpper(static_cast<unsigned char>(pattern[i]))) {
      return false;
    }
  }
  return true;
}

// Wildcard match without regard to ASCII case: "*" any run of characters, "?" one character.
bool MatchesWildcard(std::string_view mask, std::string_view name) {
  std::size_t m = 0;
  std::size_t n = 0;
  std::size_t star = std::string_view::npos;  // position of the last "*" seen in mask
  std::size_t resume = 0;                     // where in name that "*" resumes matching
  while (n < name.size()) {
    // Tested before the literal comparison, so that a "*" in the mask stays a wildcard even where
    // the name itself holds a "*".
    if (m < mask.size() && mask[m] == '*') {
      star = m++;
      resume = n;
    } else if (m < mask.size() &&
               (mask[m] == '?' || AsciiUpper(static_cast<unsigned char>(mask[m])) ==
                                      AsciiUpper(static_cast<unsigned char>(name[n])))) {
      ++m;
      ++n;
    } else if (star != std::string_view::npos) {
      // The last "*" takes one character more and matching restarts behind it. With mask "*ab" and
      // name "aab", "a" matches, then "b" fails against the second "a"; resume goes from 0 to 1,
      // and "ab" matches from there. Going back to the last "*" is enough, because an earlier one
      // could gain nothing by taking more.
      m = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

// Windows name matching: as MatchesWildcard, and a mask ending in ".*" also matches names
// without that extension, so "*.*" matches every name and "unit.*" matches "unit".
bool MatchesMask(std::string_view mask, std::string_view name) {
  if (mask == "*" || mask == "*.*") return true;  // every name, without matching each one
  if (MatchesWildcard(mask, name)) return true;
  // The second try drops the last two characters of the mask: "a*.*" becomes "a*" and so matches
  // "abc".
  if (mask.size() >= 2 && mask.substr(mask.size() - 2) == ".*") {
    return MatchesWildcard(mask.substr(0, mask.size() - 2), name);
  }
  return false;
}

// The attributes that keep an entry out of a search unless the search asks for them.
constexpr int kExcludable = faHidden | faSysFile | faVolumeID | faDirectory;

}  // namespace

std::string UpperCase(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(AsciiUpper(static_cast<unsigned char>(c)));
  return result;
}

std::string LowerCase(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(AsciiLower(static_cast<unsigned char>(c)));
  return result;
}

int CompareText(std::string_view a, std::string_view b) {
  const std::size_t common = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < common; ++i) {
    const int ca = AsciiUpper(static_cast<unsigned char>(a[i]));
    const int cb = AsciiUpper(static_cast<unsigned char>(b[i]));
    // Only the sign has a meaning. As letters compare in upper case, "_" (95) sorts after "Z" (90)
    // and so after every letter.
    if (ca != cb) return ca - cb;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// Cuts control characters as well as blanks. The unsigned casts matter: where char is signed,
// UTF-8 bytes would be negative and be cut too. A text of blanks only gives an empty string.
std::string Trim(std::string_view text) {
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
  return std::string(text.substr(first, last - first));
}

std::string ReplaceTextAll(std::string_view text, std::string_view pattern,
                           std::string_view replacement) {
  // An empty pattern would match without moving i forward, and the loop would never end.
  if (pattern.empty()) return std::string(text);
  std::string result;
  result.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text.size() - i >= pattern.size() && SameTextAt(text, i, pattern)) {
      // The replacement goes to the result and is not searched again, so replacing "a" by "aa" in
      // "bab" gives "baab" and ends.
      result.append(replacement);
      i += pattern.size();
    } else {
      result.push_back(text[i++]);
    }
  }
  return result;
}

// A path that ends in a delimiter gives an empty name; "C:unit.pas" gives "unit.pas".
std::string ExtractFileName(std::string_view path) {
  std::size_t start = path.size();
  while (start > 0 && !os::IsPathDelimiter(path[start - 1]) && path[start - 1] != ':') --start;
  return std::string(path.substr(start));
}

std::string ExtractFileExt(std::string_view path) {
  // Scans back to the last dot but not past a delimiter or colon, so "a.b/c" has no extension. The
  // result includes the dot: "x.tar.gz" gives ".gz".
  std::size_t dot = path.size();
  while (dot > 0 && path[dot - 1] != '.' && path[dot - 1] != ':' &&
         !os::IsPathDelimiter(path[dot - 1])) {
    --dot;
  }
  if (dot == 0 || path[dot - 1] != '.') return "";
  return std::string(path.substr(dot - 1));
}

bool DirectoryExists(const std::string& path) { return os::DirectoryExists(path); }

bool FileExists(const std::string& path) { return os::FileExists(path); }

struct TSearchRec::State {
  os::DirReader reader;
  std::string mask;
  int attr = 0;
  os::DirEntry entry;  // reused from entry to entry
};

// Defaulted here, where State is a complete type, as destroying it requires.
TSearchRec::TSearchRec() = default;
TSearchRec::~TSearchRec() = default;

int FindNext(TSearchRec& rec) {
  // The record has no open search: FindFirst was not called, or it failed, or FindClose came
  // before.
  if (!rec.state) return os::NativeErrorNumber(os::ErrorKind::kInvalidHandle);
  os::DirEntry& entry = rec.state->entry;
  while (rec.state->reader.Next(entry)) {
    const int entry_attr = static_cast<int>(entry.attributes);
    // Attributes asked for add entries and never narrow the search: with faDirectory, plain files
    // are still found. A hidden directory is skipped then, as its faHidden bit remains.
    if ((entry_attr & ~rec.state->attr & kExcludable) != 0) continue;
    if (!MatchesMask(rec.state->mask, entry.name)) continue;
    rec.Time = entry.modified;
    rec.Size = entry.size;
    rec.Attr = entry_attr;
    rec.Name.assign(entry.name);  // into the storage of the name before
    return 0;
  }
  return os::NativeErrorNumber(os::ErrorKind::kNoMoreFiles);
}

int FindFirst(const std::string& path, int attr, TSearchRec& rec, TFindDetail detail) {
  // Ends any search the record still holds, so a record can be reused without closing it first.
  FindClose(rec);
  std::size_t start = path.size();  // of the mask, after the last delimiter
  while (start > 0 && !os::IsPathDelimiter(path[start - 1])) --start;
  std::string folder;
  std::string mask = path.substr(start);
  if (start == 0) {
    folder = ".";
  } else {
    folder = start == 1 ? path.substr(0, 1) : path.substr(0, start - 1);
  }
  int error = 0;
  std::optional<os::DirReader> reader = os::DirReader::Open(
      folder, &error,
      detail == TFindDetail::fdKindsOnly ? os::EntryDetail::kKinds : os::EntryDetail::kFull);
  if (!reader) return error != 0 ? error : os::NativeErrorNumber(os::ErrorKind::kNotFound);
  rec.state = std::make_unique<TSearchRec::State>(
      TSearchRec::State{std::move(*reader), std::move(mask), attr, {}});
  // A search without a first match fails as a missing file does, as on Windows.
  const int result = FindNext(rec);
  if (result == 0) return 0;
  // Drops the state, so that a FindNext after a failed search reports an invalid handle.
  FindClose(rec);
  return os::NativeErrorNumber(os::ErrorKind::kNotFound);
}

// Harmless on a record without an open search, and when called twice.
void FindClose(TSearchRec& rec) { rec.state.reset(); }

// False means that there is nothing to list: an empty folder gives the same answer as one that
// cannot be read.
bool ListFolder(const std::string& folder, TFolderListing& listing) {
#if !defined(_WIN32)
  std::string dir = folder;
  while (dir.size() > 1 && os::IsPathDelimiter(dir.back())) dir.pop_back();
  return os::ReadDirListing(dir, listing) && !listing.entries.empty();
#else
  listing.Clear();
  std::string path = folder;
  if (path.empty() || !os::IsPathDelimiter(path.back())) path += PathDelim;
  const std::optional<os::FileId> identity = os::IdentityOf(path);
  listing.hasIdentity = identity.has_value();
  if (identity) listing.identity = *identity;
  TSearchRec rec;
  if (FindFirst(path + "*.*", faReadOnly | faDirectory, rec, TFindDetail::fdKindsOnly) == 0) {
    do {
      // In a do-while loop, continue jumps to the condition, so FindNext still moves on.
      if (rec.Name.empty() || rec.Name == "." || rec.Name == "..") continue;
      // Offsets into names are 32 bits wide; the listing ends before one would overflow and keeps
      // the entries so far.
      if (listing.names.size() + rec.Name.size() > UINT32_MAX) break;
      // Must come before the name is appended, as the size of names is then the offset of the new
      // one: "ab" and "cde" give offsets 0 and 2, lengths 2 and 3.
      listing.entries.push_back({static_cast<std::uint32_t>(listing.names.size()),
                                 static_cast<std::uint32_t>(rec.Name.size()),
                                 (rec.Attr & faDirectory) != 0});
      listing.names += rec.Name;
    } while (FindNext(rec) == 0);
  }
  FindClose(rec);
  return !listing.entries.empty();
#endif
}

}  // namespace classlib
