// The constants of file names on this platform (POSIX).
#pragma once

// How a shared library marks what it exports, and how its users mark what they import (see
// os/Api.h and classlib/Api.h).
#define QZ_DLL_EXPORT __attribute__((visibility("default")))
#define QZ_DLL_IMPORT __attribute__((visibility("default")))

namespace os {

// The path delimiter of this platform's file names.
inline constexpr char kPathDelim = '/';
// True for a character that ends a folder name in a path.
inline constexpr bool IsPathDelimiter(char c) { return c == '/'; }
// The file name suffix of shared libraries (add-ins among them).
inline constexpr const char* kSharedLibrarySuffix = ".so";

}  // namespace os
