// The user's desktop folder (os::DesktopDir, os::SetDesktopDir): the one the process has set,
// kept here for every platform, else the system's (detail::SystemDesktopDir, DesktopDir.h).
#include "DesktopDir.h"

#include <mutex>

#include "os/Paths.h"

namespace os {
namespace {

std::mutex& DesktopMutex() {
  static std::mutex mutex;
  return mutex;
}

std::string& DesktopOverride() {
  static std::string dir;
  return dir;
}

}  // namespace

std::string DesktopDir() {
  {
    std::lock_guard lock(DesktopMutex());
    if (!DesktopOverride().empty()) return DesktopOverride();
  }
  return detail::SystemDesktopDir();
}

void SetDesktopDir(const std::string& dir) {
  std::lock_guard lock(DesktopMutex());
  DesktopOverride() = dir;
}

}  // namespace os
