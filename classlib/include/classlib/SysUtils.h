// Text helpers, exceptions and file search of the class library.
//
// Texts are 8-bit strings. UpperCase, LowerCase and CompareText change or compare only the
// ASCII letters and never depend on the locale.
#pragma once

#include "classlib/Api.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "os/FileSystem.h"
#include "os/Platform.h"

namespace classlib {

// The class library's base exception; the host's default error reporting shows what().
class CLASSLIB_API Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// a-z to A-Z; every other character unchanged.
CLASSLIB_API std::string UpperCase(std::string_view text);
// A-Z to a-z; every other character unchanged.
CLASSLIB_API std::string LowerCase(std::string_view text);
// Compares as unsigned 8-bit codes after mapping a-z to A-Z: below 0, 0 or above 0. The
// shorter of two texts of which one begins the other is the smaller.
CLASSLIB_API int CompareText(std::string_view a, std::string_view b);
// Removes leading and trailing blanks and control characters (codes up to 32).
CLASSLIB_API std::string Trim(std::string_view text);
// Replaces every occurrence of pattern, compared without regard to ASCII case.
CLASSLIB_API std::string ReplaceTextAll(std::string_view text, std::string_view pattern,
                                        std::string_view replacement);

// The path delimiter of file names on this platform ("\" on Windows, "/" on POSIX): the OS
// layer's.
inline constexpr char PathDelim = os::kPathDelim;
// The part of a file name after its last path delimiter or ":" (on Windows "/" delimits too).
CLASSLIB_API std::string ExtractFileName(std::string_view path);
// The extension: from the last "." to the end, when no delimiter or ":" follows that ".".
CLASSLIB_API std::string ExtractFileExt(std::string_view path);

CLASSLIB_API bool DirectoryExists(const std::string& path);
CLASSLIB_API bool FileExists(const std::string& path);

// File attribute bits of the file search.
inline constexpr int faReadOnly = 0x01;
inline constexpr int faHidden = 0x02;
inline constexpr int faSysFile = 0x04;
inline constexpr int faVolumeID = 0x08;
inline constexpr int faDirectory = 0x10;
inline constexpr int faArchive = 0x20;
inline constexpr int faAnyFile = 0x3F;

// One search in progress and its current entry. FindClose ends the search; the destructor
// closes it too, so a search is never left open.
struct CLASSLIB_API TSearchRec {
  TSearchRec();
  TSearchRec(const TSearchRec&) = delete;
  TSearchRec& operator=(const TSearchRec&) = delete;
  ~TSearchRec();

  std::int64_t Time = 0;  // last modification, seconds since the epoch
  std::int64_t Size = 0;
  int Attr = 0;      // fa... bits of the current entry
  std::string Name;  // the current entry's name, without its folder

  struct State;
  std::unique_ptr<State> state;
};

// What a search fills in of each match: everything, or (fdKindsOnly) the name and the
// directory, hidden, system and archive bits, which the directory listing gives at the cost of
// the listing alone; then Size, Time and the read-only bit stay 0.
enum class TFindDetail { fdAll, fdKindsOnly };

// Starts a search for path, a folder followed by a name mask with the wildcards "*" and "?"
// ("*.*" matches every name, with or without an extension). Entries with the hidden, system
// or volume attribute, and directories, are returned only when attr includes that attribute;
// read-only and archive entries are always returned. Returns 0 with the first match in rec,
// or a non-zero error code when nothing matches or the folder cannot be searched.
CLASSLIB_API int FindFirst(const std::string& path, int attr, TSearchRec& rec,
                           TFindDetail detail = TFindDetail::fdAll);
// The next match: 0, or non-zero at the end.
CLASSLIB_API int FindNext(TSearchRec& rec);
// Ends the search; safe to call more than once.
CLASSLIB_API void FindClose(TSearchRec& rec);

// A folder's sub-directories and files as the search of "*.*" with faReadOnly | faDirectory and
// fdKindsOnly finds them (nothing hidden, no system entries, without "." and ".."), in the
// search's order, read whole at once, with the folder's identity (os::IdentityOf) where it is
// known. On POSIX the listing is read in large reads straight from the system, and a folder
// that may be read but not searched gives no listing; on Windows it is that search.
using TFolderListing = os::DirListing;
// False when the folder cannot be searched or holds nothing (listing empty then). folder ends
// with a path delimiter or not.
CLASSLIB_API bool ListFolder(const std::string& folder, TFolderListing& listing);

}  // namespace classlib
