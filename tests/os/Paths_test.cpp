// Making folders with their missing parents, on every platform: "/" delimits on Windows too,
// and doubled or trailing delimiters change nothing.
#include "os/Paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "TempDir.h"

namespace {

TEST(MakeDirsTest, MakesMissingParentsAndRefusesFiles) {
  const testsupport::TempDir temp("qzdirs");
  const std::string& dir = temp.Root();

  EXPECT_TRUE(os::MakeDirs(dir + "/a/b//c/"));
  EXPECT_TRUE(std::filesystem::is_directory(temp.Path("a/b/c")));
  EXPECT_TRUE(os::MakeDirs(dir + "/a/b"));      // already there
  EXPECT_TRUE(os::MakeDirs(temp.Path("d/e")));  // the platform's own delimiter
  EXPECT_TRUE(std::filesystem::is_directory(temp.Path("d/e")));

  std::ofstream(temp.Path("file")) << "x";
  EXPECT_FALSE(os::MakeDirs(temp.Path("file")));
  EXPECT_FALSE(os::MakeDirs(temp.Path("file/sub")));
  EXPECT_FALSE(os::MakeDirs(""));
}

}  // namespace
