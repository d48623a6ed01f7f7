// The constants of file names on this platform (Windows).
#pragma once

// How a shared library marks what it exports, and how its users mark what they import (see
// os/Api.h and classlib/Api.h).
#define QZ_DLL_EXPORT __declspec(dllexport)
#define QZ_DLL_IMPORT __declspec(dllimport)

namespace os {

// The path delimiter of this platform's file names.
inline constexpr char kPathDelim = '\\';
// True for a character that ends a folder name in a path: Windows takes "/" as well.
inline constexpr bool IsPathDelimiter(char c) { return c == '\\' || c == '/'; }
// The file name suffix of shared libraries (add-ins among them).
inline constexpr const char* kSharedLibrarySuffix = ".dll";

}  // namespace os
