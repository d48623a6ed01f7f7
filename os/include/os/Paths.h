// Well-known folders of the current user.
#pragma once

#include <string>

namespace os {

// $HOME, else the password database's home folder, else "/".
std::string HomeDir();
// $XDG_CONFIG_HOME, else ~/.config.
std::string ConfigDir();
// The user's desktop folder: the one set with SetDesktopDir, else $XDG_DESKTOP_DIR, else
// ~/Desktop.
std::string DesktopDir();
void SetDesktopDir(const std::string& dir);
// Makes a folder and its missing parents; false when it cannot.
bool MakeDirs(const std::string& path);

}  // namespace os
