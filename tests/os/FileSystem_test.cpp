// The directory reader and the file tests on every platform; the attribute mapping of each
// platform has a file of its own (FileSystem_posix_test.cpp, FileSystem_win32_test.cpp).
#include "os/FileSystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "FileSystemFixture.h"
#include "os/Error.h"

namespace {

namespace fs = std::filesystem;
using TempTree = testsupport::FileSystemFixture;

TEST_F(TempTree, OpenReportsWhyAFolderCannotBeRead) {
  WriteFile("file");
  const struct {
    std::string path;
    os::ErrorKind kind;
  } cases[] = {{Path("missing"), os::ErrorKind::kNotFound},
               {Path("missing/below"), os::ErrorKind::kNotFound},
               {Path("file"), os::ErrorKind::kNotADirectory},
               {"", os::ErrorKind::kNotFound}};
  for (const auto& c : cases) {
    int error = 0;
    EXPECT_FALSE(os::DirReader::Open(c.path, &error).has_value()) << c.path;
    EXPECT_EQ(os::ErrorFromNative(error).kind, c.kind) << c.path << ": " << error;
  }
}

TEST_F(TempTree, ReaderIsMovableAndEndsCleanly) {
  WriteFile("only");
  auto opened = os::DirReader::Open(root_);
  ASSERT_TRUE(opened.has_value());
  os::DirReader reader = std::move(*opened);
  int count = 0;
  while (reader.Next()) ++count;
  EXPECT_EQ(count, 3);  // ".", ".." and "only"
  EXPECT_FALSE(reader.Next().has_value());
}

// One entry reused for a whole listing holds each entry as a fresh one would: nothing of a
// longer name, a size or a time stays behind from the entry before.
TEST_F(TempTree, AReusedEntryHoldsEachEntryWhole) {
  WriteFile("a-rather-long-name-that-needs-storage-of-its-own.pas", "twelve bytes");
  WriteFile("b", "");
  fs::create_directory(Path("c"));
  for (const os::EntryDetail detail : {os::EntryDetail::kFull, os::EntryDetail::kKinds}) {
    const std::map<std::string, os::DirEntry> fresh = ReadAll(root_, detail);
    auto reader = os::DirReader::Open(root_, nullptr, detail);
    ASSERT_TRUE(reader.has_value());
    os::DirEntry entry;
    std::size_t count = 0;
    while (reader->Next(entry)) {
      ++count;
      const auto it = fresh.find(entry.name);
      ASSERT_NE(it, fresh.end()) << entry.name;
      EXPECT_EQ(entry.attributes, it->second.attributes) << entry.name;
      EXPECT_EQ(entry.size, it->second.size) << entry.name;
      EXPECT_EQ(entry.modified, it->second.modified) << entry.name;
    }
    EXPECT_EQ(count, fresh.size());
    EXPECT_EQ(fresh.size(), 5u);  // ".", "..", two files and a folder
  }
}

TEST_F(TempTree, ExistenceAndIdentity) {
  WriteFile("a");
  WriteFile("b");
  fs::create_directory(Path("dir"));
  fs::create_hard_link(Path("a"), Path("hard-to-a"));

  EXPECT_TRUE(os::DirectoryExists(Path("dir")));
  EXPECT_FALSE(os::DirectoryExists(Path("a")));
  EXPECT_FALSE(os::DirectoryExists(Path("missing")));
  EXPECT_FALSE(os::DirectoryExists(""));
  EXPECT_TRUE(os::FileExists(Path("a")));
  EXPECT_FALSE(os::FileExists(Path("dir")));
  EXPECT_FALSE(os::FileExists(Path("missing")));

  const auto a = os::IdentityOf(Path("a"));
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(os::IdentityOf(Path("hard-to-a")), a);
  EXPECT_NE(os::IdentityOf(Path("b")), a);
  EXPECT_EQ(os::IdentityOf(Path("dir")), os::IdentityOf(Path("dir")));
  EXPECT_NE(os::IdentityOf(Path("dir")), a);
  EXPECT_FALSE(os::IdentityOf(Path("missing")).has_value());
}

}  // namespace
