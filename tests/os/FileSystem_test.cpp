#include "os/FileSystem.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "TempDir.h"

namespace {

namespace fs = std::filesystem;

// A fresh temporary folder, removed with everything in it afterwards.
class TempTree : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return dir_.Path(name); }
  void WriteFile(const std::string& name, const std::string& content = "x") const {
    std::ofstream(Path(name), std::ios::binary) << content;
  }
  std::map<std::string, os::DirEntry> ReadAll(
      const std::string& dir, os::EntryDetail detail = os::EntryDetail::kFull) const {
    std::map<std::string, os::DirEntry> entries;
    auto reader = os::DirReader::Open(dir, nullptr, detail);
    EXPECT_TRUE(reader.has_value()) << dir;
    if (!reader) return entries;
    while (auto entry = reader->Next()) entries[entry->name] = *entry;
    return entries;
  }

  testsupport::TempDir dir_{"qz-fs"};
  const std::string& root_ = dir_.Root();
};

TEST_F(TempTree, MapsEachKindOfEntryToWindowsAttributes) {
  WriteFile("plain.pas", "12345");
  WriteFile(".hidden");
  fs::create_directory(Path("sub"));
  fs::create_directory(Path(".hiddendir"));
  fs::create_directory(Path("old.pas"));
  ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0644), 0);
  fs::create_symlink(Path("nowhere"), Path("dangling"));
  fs::create_directory_symlink(Path("sub"), Path("linkdir"));
  fs::create_symlink(Path("plain.pas"), Path("linkfile"));

  const auto entries = ReadAll(root_);
  struct Expected {
    const char* name;
    unsigned attributes;
  };
  const Expected expected[] = {
      {".", os::kAttrDirectory},       {"..", os::kAttrDirectory},
      {"plain.pas", os::kAttrArchive}, {".hidden", os::kAttrArchive | os::kAttrHidden},
      {"sub", os::kAttrDirectory},     {".hiddendir", os::kAttrDirectory | os::kAttrHidden},
      {"old.pas", os::kAttrDirectory}, {"pipe", os::kAttrSystem},
      {"dangling", os::kAttrSystem},   {"linkdir", os::kAttrDirectory},
      {"linkfile", os::kAttrArchive},
  };
  EXPECT_EQ(entries.size(), std::size(expected));
  for (const auto& e : expected) {
    const auto found = entries.find(e.name);
    ASSERT_NE(found, entries.end()) << e.name;
    // Read-only depends on who runs the test; it has a test of its own.
    EXPECT_EQ(found->second.attributes & ~unsigned{os::kAttrReadOnly}, e.attributes) << e.name;
  }
  EXPECT_EQ(entries.at("plain.pas").size, 5);
  EXPECT_EQ(entries.at("linkfile").size, 5);  // the size of what the link points at
  EXPECT_EQ(entries.at("sub").size, 0);

  struct stat st {};
  ASSERT_EQ(stat(Path("plain.pas").c_str(), &st), 0);
  EXPECT_EQ(entries.at("plain.pas").modified, static_cast<std::int64_t>(st.st_mtime));

  // Kinds only: the same kinds (links followed, dangling links system files), nothing else.
  const auto kinds = ReadAll(root_, os::EntryDetail::kKinds);
  EXPECT_EQ(kinds.size(), std::size(expected));
  for (const auto& e : expected) {
    const auto found = kinds.find(e.name);
    ASSERT_NE(found, kinds.end()) << e.name;
    EXPECT_EQ(found->second.attributes, e.attributes) << e.name;
    EXPECT_EQ(found->second.size, 0) << e.name;
    EXPECT_EQ(found->second.modified, 0) << e.name;
  }
}

// Whether the current user may write a file that has no write permission; root may.
bool AccessIgnoresPermissions(const std::string& file) { return access(file.c_str(), W_OK) == 0; }

TEST_F(TempTree, ReadOnlyFollowsWhatTheUserMayWrite) {
  WriteFile("locked.txt");
  WriteFile("open.txt");
  fs::permissions(Path("locked.txt"),
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

  if (!AccessIgnoresPermissions(Path("locked.txt"))) {
    const auto entries = ReadAll(root_);
    EXPECT_NE(entries.at("locked.txt").attributes & os::kAttrReadOnly, 0u);
    EXPECT_EQ(entries.at("open.txt").attributes & os::kAttrReadOnly, 0u);
    return;
  }

  // Running as root: the same files, seen by an unprivileged user in a child process.
  fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(Path("open.txt"), fs::perms::all);
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(77);
    int result = 0;
    auto reader = os::DirReader::Open(root_);
    if (!reader) _exit(10);
    while (auto entry = reader->Next()) {
      const bool read_only = (entry->attributes & os::kAttrReadOnly) != 0;
      if (entry->name == "locked.txt" && !read_only) result |= 1;
      if (entry->name == "open.txt" && read_only) result |= 2;
    }
    _exit(result);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot switch to an unprivileged user";
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "1: a file without write permission was not read-only; 2: a writable one was; "
         "10: the folder could not be read";
}

TEST_F(TempTree, OpenReportsWhyAFolderCannotBeRead) {
  WriteFile("file");
  const struct {
    std::string path;
    int error;
  } cases[] = {{Path("missing"), ENOENT}, {Path("file"), ENOTDIR}, {"", ENOENT}};
  for (const auto& c : cases) {
    int error = 0;
    EXPECT_FALSE(os::DirReader::Open(c.path, &error).has_value()) << c.path;
    EXPECT_EQ(error, c.error) << c.path;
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

TEST_F(TempTree, ExistenceAndIdentity) {
  WriteFile("a");
  WriteFile("b");
  fs::create_directory(Path("dir"));
  fs::create_symlink(Path("a"), Path("link-to-a"));
  fs::create_hard_link(Path("a"), Path("hard-to-a"));
  fs::create_directory_symlink(Path("dir"), Path("link-to-dir"));

  EXPECT_TRUE(os::DirectoryExists(Path("dir")));
  EXPECT_TRUE(os::DirectoryExists(Path("link-to-dir")));
  EXPECT_FALSE(os::DirectoryExists(Path("a")));
  EXPECT_FALSE(os::DirectoryExists(Path("missing")));
  EXPECT_FALSE(os::DirectoryExists(""));
  EXPECT_TRUE(os::FileExists(Path("a")));
  EXPECT_TRUE(os::FileExists(Path("link-to-a")));
  EXPECT_FALSE(os::FileExists(Path("dir")));
  EXPECT_FALSE(os::FileExists(Path("missing")));

  const auto a = os::IdentityOf(Path("a"));
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(os::IdentityOf(Path("link-to-a")), a);
  EXPECT_EQ(os::IdentityOf(Path("hard-to-a")), a);
  EXPECT_NE(os::IdentityOf(Path("b")), a);
  EXPECT_EQ(os::IdentityOf(Path("dir")), os::IdentityOf(Path("link-to-dir")));
  EXPECT_FALSE(os::IdentityOf(Path("missing")).has_value());
}

}  // namespace
