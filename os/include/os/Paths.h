// Well-known folders of the current user.
#pragma once

#include "os/Api.h"

#include <string>

namespace os {

// The user's home folder ($HOME or the password database on POSIX, the profile folder on
// Windows).
QZ_OS_API std::string HomeDir();
// The folder for the user's configuration files ($XDG_CONFIG_HOME or ~/.config on POSIX, the
// roaming application data folder on Windows). A relative XDG path counts as unset.
QZ_OS_API std::string ConfigDir();
// The user's desktop folder: the one set with SetDesktopDir, else the system's
// ($XDG_DESKTOP_DIR or ~/Desktop on POSIX, a relative XDG path counting as unset; the shell's
// desktop folder on Windows).
QZ_OS_API std::string DesktopDir();
QZ_OS_API void SetDesktopDir(const std::string& dir);
// Makes a folder and its missing parents; false when it cannot.
QZ_OS_API bool MakeDirs(const std::string& path);

}  // namespace os
