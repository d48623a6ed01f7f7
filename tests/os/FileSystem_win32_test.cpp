// The directory reader on Windows: the attribute bits are each file's own (SetFileAttributesA),
// "." and ".." come as the system gives them, and a kinds-only reader leaves out read-only,
// size and time.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "FileSystemFixture.h"
#include "os/FileSystem.h"

namespace {

namespace fs = std::filesystem;
using TempTree = testsupport::FileSystemFixture;

TEST_F(TempTree, AttributesAreTheFilesOwn) {
  WriteFile("plain.pas", "12345");
  WriteFile("hidden.pas");
  WriteFile("system.pas");
  WriteFile("readonly.pas");
  WriteFile(".dotted");  // a leading "." is no attribute on Windows
  fs::create_directory(Path("sub"));
  fs::create_directory(Path("hiddendir"));
  ASSERT_TRUE(SetFileAttributesA(Path("plain.pas").c_str(), FILE_ATTRIBUTE_ARCHIVE));
  ASSERT_TRUE(SetFileAttributesA(Path("hidden.pas").c_str(),
                                 FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  ASSERT_TRUE(SetFileAttributesA(Path("system.pas").c_str(),
                                 FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE));
  ASSERT_TRUE(SetFileAttributesA(Path("readonly.pas").c_str(),
                                 FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
  ASSERT_TRUE(SetFileAttributesA(Path(".dotted").c_str(), FILE_ATTRIBUTE_ARCHIVE));
  ASSERT_TRUE(SetFileAttributesA(Path("hiddendir").c_str(),
                                 FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN));

  struct Expected {
    const char* name;
    unsigned full;   // what a full reader gives
    unsigned kinds;  // what a kinds-only reader gives
  };
  const Expected expected[] = {
      {".", os::kAttrDirectory, os::kAttrDirectory},
      {"..", os::kAttrDirectory, os::kAttrDirectory},
      {"plain.pas", os::kAttrArchive, os::kAttrArchive},
      {"hidden.pas", os::kAttrHidden | os::kAttrArchive, os::kAttrHidden | os::kAttrArchive},
      {"system.pas", os::kAttrSystem | os::kAttrArchive, os::kAttrSystem | os::kAttrArchive},
      {"readonly.pas", os::kAttrReadOnly | os::kAttrArchive, os::kAttrArchive},
      {".dotted", os::kAttrArchive, os::kAttrArchive},
      {"sub", os::kAttrDirectory, os::kAttrDirectory},
      {"hiddendir", os::kAttrDirectory | os::kAttrHidden, os::kAttrDirectory | os::kAttrHidden},
  };
  const auto full = ReadAll(root_);
  const auto kinds = ReadAll(root_, os::EntryDetail::kKinds);
  EXPECT_EQ(full.size(), std::size(expected));
  EXPECT_EQ(kinds.size(), std::size(expected));
  for (const auto& e : expected) {
    ASSERT_TRUE(full.count(e.name)) << e.name;
    ASSERT_TRUE(kinds.count(e.name)) << e.name;
    EXPECT_EQ(full.at(e.name).attributes, e.full) << e.name;
    EXPECT_EQ(kinds.at(e.name).attributes, e.kinds) << e.name;
    EXPECT_EQ(kinds.at(e.name).size, 0) << e.name;
    EXPECT_EQ(kinds.at(e.name).modified, 0) << e.name;
  }
  EXPECT_EQ(full.at("plain.pas").size, 5);
  EXPECT_EQ(full.at("sub").size, 0);
  // The modification time in seconds since the epoch: the file was written just now.
  const auto written = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
  EXPECT_LE(std::abs(full.at("plain.pas").modified - written), 120);

  SetFileAttributesA(Path("readonly.pas").c_str(), FILE_ATTRIBUTE_NORMAL);  // for the clean-up
}

}  // namespace
