// The current user's well-known folders on Windows, from the shell (SHGetFolderPathA).
#include "os/Paths.h"

#include <shlobj.h>
#include <windows.h>

#include <mutex>

#include "os/Platform.h"

namespace os {
namespace {

// The shell's folder for csidl, or "".
std::string ShellFolder(int csidl) {
  char path[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path))) return "";
  return path;
}

std::mutex& DesktopMutex() {
  static std::mutex mutex;
  return mutex;
}

std::string& DesktopOverride() {
  static std::string dir;
  return dir;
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

std::string DesktopDir() {
  {
    std::lock_guard lock(DesktopMutex());
    if (!DesktopOverride().empty()) return DesktopOverride();
  }
  if (std::string dir = ShellFolder(CSIDL_DESKTOPDIRECTORY); !dir.empty()) return dir;
  return HomeDir() + kPathDelim + "Desktop";
}

void SetDesktopDir(const std::string& dir) {
  std::lock_guard lock(DesktopMutex());
  DesktopOverride() = dir;
}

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
