// The current user's folders on Windows: the shell's profile, roaming application data and
// desktop folders, which the environment names too; a desktop folder set by the host comes
// first until it is cleared.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "os/Paths.h"

namespace {

// Equal without regard to ASCII case, as Windows compares file names.
bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && _strnicmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// A full path of a drive, in the platform's own form: "C:\...", without "/".
bool IsFullWindowsPath(const std::string& path) {
  return path.size() > 3 && path[1] == ':' && path[2] == '\\' &&
         path.find('/') == std::string::npos;
}

TEST(UserFoldersTest, AreTheShellsAndASetDesktopComesFirst) {
  const struct {
    std::string folder;
    const char* variable;
  } cases[] = {{os::HomeDir(), "USERPROFILE"}, {os::ConfigDir(), "APPDATA"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variable);
    EXPECT_TRUE(IsFullWindowsPath(c.folder)) << c.folder;
    EXPECT_TRUE(std::filesystem::is_directory(c.folder)) << c.folder;
    if (const char* named = getenv(c.variable)) {
      EXPECT_TRUE(SameName(c.folder, named)) << named;
    }
  }
  EXPECT_FALSE(SameName(os::ConfigDir(), os::HomeDir()));

  const std::string desktop = os::DesktopDir();
  EXPECT_TRUE(IsFullWindowsPath(desktop)) << desktop;
  os::SetDesktopDir("D:\\chosen");
  EXPECT_EQ(os::DesktopDir(), "D:\\chosen");
  os::SetDesktopDir("");
  EXPECT_EQ(os::DesktopDir(), desktop);
}

}  // namespace
