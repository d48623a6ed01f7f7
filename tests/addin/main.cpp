// The add-in's test program. Every run works in a registry hive of its own, in a fresh
// temporary folder, so that no test touches the user's registry or another run's settings.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

// Settings_test.cpp: a process that saves settings until it is killed.
int RunKilledWriter();

int main(int argc, char** argv) {
  if (getenv("QZ_ADDIN_TEST_WRITER") != nullptr) return RunKilledWriter();
  ::testing::InitGoogleTest(&argc, argv);
  std::string pattern = (std::filesystem::temp_directory_path() / "qz-addin-tests-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return 2;
  setenv("XDG_CONFIG_HOME", pattern.c_str(), 1);
  const int result = RUN_ALL_TESTS();
  std::error_code ignored;
  std::filesystem::remove_all(pattern, ignored);
  return result;
}
