// The add-in's test program. Every run works in a registry hive of its own, in a fresh
// temporary folder, so that no test touches the user's registry or another run's settings.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "Env.h"
#include "TempDir.h"
#include "os/Registry.h"

// Settings_test.cpp: a process that saves settings until it is killed.
int RunKilledWriter();

int main(int argc, char** argv) {
  if (getenv("QZ_ADDIN_TEST_WRITER") != nullptr) {
    if (const char* hive = getenv("QZ_ADDIN_TEST_HIVE")) os::SetCurrentUserHivePath(hive);
    return RunKilledWriter();
  }
  ::testing::InitGoogleTest(&argc, argv);
  const testsupport::TempDir config("qz-addin-tests");
  // The user's configuration folder on POSIX; on Windows the hive is named outright.
  const std::string hive = config.Path("registry.db");
  testsupport::SetEnv("XDG_CONFIG_HOME", config.Root());
  testsupport::SetEnv("QZ_ADDIN_TEST_HIVE", hive);  // for the child processes of the tests
  os::SetCurrentUserHivePath(hive);
  return RUN_ALL_TESTS();
}
