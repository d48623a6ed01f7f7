// The constants of file names on this platform (Windows).
#pragma once

namespace os {

// The path delimiter of this platform's file names.
inline constexpr char kPathDelim = '\\';
// True for a character that ends a folder name in a path: Windows takes "/" as well.
inline constexpr bool IsPathDelimiter(char c) { return c == '\\' || c == '/'; }
// The file name suffix of shared libraries (add-ins among them).
inline constexpr const char* kSharedLibrarySuffix = ".dll";

}  // namespace os
