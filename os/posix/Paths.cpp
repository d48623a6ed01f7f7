// The current user's well-known folders on POSIX, from the XDG environment variables and the
// password database; a desktop folder that the process sets is os/common/DesktopDir.cpp's.
#include "os/Paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "../common/DesktopDir.h"

namespace os {
namespace {

// The variable's value, or "" when it is unset or empty.
std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// The home folder that the password database gives the real user, or "".
std::string PasswordHomeDir() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  while (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE) {
    buffer.resize(buffer.size() * 2);
  }
  return found && found->pw_dir ? std::string(found->pw_dir) : std::string();
}

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::string HomeDir() {
  if (std::string home = Env("HOME"); !home.empty()) return home;
  if (std::string home = PasswordHomeDir(); !home.empty()) return home;
  return "/";
}

std::string ConfigDir() {
  // The XDG rules ignore a relative XDG_CONFIG_HOME.
  if (std::string dir = Env("XDG_CONFIG_HOME"); !dir.empty() && dir.front() == '/') return dir;
  return HomeDir() + "/.config";
}

namespace detail {

std::string SystemDesktopDir() {
  // A relative XDG_DESKTOP_DIR is ignored too, as the XDG rules ignore every relative path.
  if (std::string dir = Env("XDG_DESKTOP_DIR"); !dir.empty() && dir.front() == '/') return dir;
  return HomeDir() + "/Desktop";
}

}  // namespace detail

bool MakeDirs(const std::string& path) {
  if (path.empty()) return false;
  // Make each prefix that ends before a "/", then the whole path; a prefix that already exists
  // (as a folder) is fine, anything else in the way is a failure.
  for (std::size_t pos = path.find('/', 1);; pos = path.find('/', pos + 1)) {
    const std::string prefix = path.substr(0, pos);
    if (!prefix.empty() && prefix.back() != '/' && mkdir(prefix.c_str(), 0777) != 0 &&
        errno != EEXIST) {
      return false;
    }
    if (pos == std::string::npos) break;
  }
  return IsDirectory(path);
}

}  // namespace os
