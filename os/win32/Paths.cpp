// The current user's well-known folders on Windows, from the shell (SHGetFolderPathA); a desktop
// folder that the process sets is os/common/DesktopDir.cpp's.
#include "os/Paths.h"

#include <shlobj.h>
#include <windows.h>

#include "../common/DesktopDir.h"
#include "os/Platform.h"

namespace os {
namespace {

// The shell's folder for csidl, or "".
std::string ShellFolder(int csidl) {
  char path[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path))) return "";
  return path;
}

bool IsDirectory(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

std::string HomeDir() {
  if (std::string home = ShellFolder(CSIDL_PROFILE); !home.empty()) return home;
  return "C:\\";
}

std::string ConfigDir() {
  if (std::string dir = ShellFolder(CSIDL_APPDATA); !dir.empty()) return dir;
  return HomeDir() + kPathDelim + "Application Data";
}

namespace detail {

std::string SystemDesktopDir() {
  if (std::string dir = ShellFolder(CSIDL_DESKTOPDIRECTORY); !dir.empty()) return dir;
  return HomeDir() + kPathDelim + "Desktop";
}

}  // namespace detail

bool MakeDirs(const std::string& path) {
  if (path.empty()) return false;
  // Make each prefix that ends before a delimiter, then the whole path; a prefix that already
  // exists (as a folder), and a drive ("C:"), are fine, anything else in the way is a failure.
  for (std::size_t pos = 1; pos <= path.size(); ++pos) {
    if (pos < path.size() && !IsPathDelimiter(path[pos])) continue;
    const std::string prefix = path.substr(0, pos);
    if (prefix.empty() || IsPathDelimiter(prefix.back()) || prefix.back() == ':') continue;
    if (!CreateDirectoryA(prefix.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
      return false;
    }
  }
  return IsDirectory(path);
}

}  // namespace os
