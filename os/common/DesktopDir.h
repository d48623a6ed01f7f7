// What each platform's Paths.cpp supplies to os/common/DesktopDir.cpp, which owns the desktop
// folder that the process sets (os::SetDesktopDir) and the choice between it and the system's.
// Internal to the OS layer.
#pragma once

#include <string>

namespace os::detail {

// The desktop folder the system gives when the process has set none (os/posix: $XDG_DESKTOP_DIR
// or ~/Desktop; os/win32: the shell's desktop folder).
std::string SystemDesktopDir();

}  // namespace os::detail
