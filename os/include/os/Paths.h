// Well-known folders of the current user.
#pragma once

#include <string>

namespace os {

// The user's home folder ($HOME or the password database on POSIX, the profile folder on
// Windows).
std::string HomeDir();
// The folder for the user's configuration files ($XDG_CONFIG_HOME or ~/.config on POSIX, the
// roaming application data folder on Windows).
std::string ConfigDir();
// The user's desktop folder: the one set with SetDesktopDir, else the system's
// ($XDG_DESKTOP_DIR or ~/Desktop on POSIX, the shell's desktop folder on Windows).
std::string DesktopDir();
void SetDesktopDir(const std::string& dir);
// Makes a folder and its missing parents; false when it cannot.
bool MakeDirs(const std::string& path);

}  // namespace os
