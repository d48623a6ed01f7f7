// Tests of the user's folders that the registry's default hive (and the desktop) are found in.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <map>
#include <optional>
#include <string>

#include "os/Paths.h"
#include "os/Registry.h"

namespace {

// Sets environment variables for one test and puts the old values back afterwards.
class EnvironmentTest : public ::testing::Test {
 protected:
  // Null removes the variable. The old value is recorded at the first call for a name only, so a
  // test may set one variable several times and still get back what was there before it.
  void Set(const char* name, const char* value) {
    if (!saved_.count(name)) {
      const char* old = getenv(name);
      // The text is copied because a later setenv may invalidate the pointer from getenv; nullopt
      // records that the variable was not set, which differs from empty.
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    // The chosen desktop is not in the environment, so it has to be cleared apart or it would
    // reach the next test.
    os::SetDesktopDir("");
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST_F(EnvironmentTest, ConfigAndHiveFollowXdgConfigHome) {
  Set("HOME", "/home/someone");
  Set("XDG_CONFIG_HOME", "/xdg/config");
  EXPECT_EQ(os::ConfigDir(), "/xdg/config");
  EXPECT_EQ(os::DefaultHivePath(), "/xdg/config/qzhost/registry.db");

  // Neither an empty value nor a relative path counts as a folder, so both give the same result as
  // an unset variable: ".config" below HOME.
  for (const char* ignored : {"", "relative/config"}) {
    Set("XDG_CONFIG_HOME", ignored);
    EXPECT_EQ(os::ConfigDir(), "/home/someone/.config") << ignored;
  }
  Set("XDG_CONFIG_HOME", nullptr);
  EXPECT_EQ(os::DefaultHivePath(), "/home/someone/.config/qzhost/registry.db");
}

TEST_F(EnvironmentTest, HomeFallsBackToThePasswordDatabase) {
  Set("HOME", "/home/someone");
  EXPECT_EQ(os::HomeDir(), "/home/someone");
  Set("HOME", nullptr);
  // The answer depends on the account that runs the test, so only its form is checked: an absolute
  // path.
  const std::string home = os::HomeDir();
  EXPECT_FALSE(home.empty());
  EXPECT_EQ(home.front(), '/');
}

TEST_F(EnvironmentTest, DesktopIsTheSetOneThenXdgThenHome) {
  Set("HOME", "/home/someone");
  Set("XDG_DESKTOP_DIR", nullptr);
  EXPECT_EQ(os::DesktopDir(), "/home/someone/Desktop");
  // Relative paths are invalid in the XDG variables and ignored, as for XDG_CONFIG_HOME.
  for (const char* ignored : {"", "Desktop", "./desk"}) {
    Set("XDG_DESKTOP_DIR", ignored);
    EXPECT_EQ(os::DesktopDir(), "/home/someone/Desktop") << ignored;
  }
  // An absolute path is taken as it stands; the folder need not exist.
  Set("XDG_DESKTOP_DIR", "/xdg/desk");
  EXPECT_EQ(os::DesktopDir(), "/xdg/desk");
  os::SetDesktopDir("/chosen");
  EXPECT_EQ(os::DesktopDir(), "/chosen");
  os::SetDesktopDir("");
  EXPECT_EQ(os::DesktopDir(), "/xdg/desk");
}

TEST_F(EnvironmentTest, CurrentUserHiveIsTheDefaultUntilSet) {
  Set("XDG_CONFIG_HOME", "/xdg/config");
  // An empty path brings back the default, whatever an earlier test left set.
  os::SetCurrentUserHivePath("");
  EXPECT_EQ(os::CurrentUserHivePath(), "/xdg/config/qzhost/registry.db");
  os::SetCurrentUserHivePath("/elsewhere/hive.db");
  EXPECT_EQ(os::CurrentUserHivePath(), "/elsewhere/hive.db");
  // TearDown does not reset the hive path, so the test does it here.
  os::SetCurrentUserHivePath("");
}

}  // namespace
