// File modes of what the OS layer makes for the user's data (POSIX): a new hive, the folders
// made for it and SQLite's companion files are the user's alone whatever the umask; a hive or
// folder that exists keeps its mode.
#include "os/PrivateFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "TempDir.h"
#include "os/Registry.h"

namespace {

// Sets the process's umask for as long as it lives.
class Umask {
 public:
  explicit Umask(mode_t mask) : saved_(umask(mask)) {}
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;
  ~Umask() { umask(saved_); }

 private:
  mode_t saved_;
};

// The permission bits of a file or folder; -1 when it does not exist.
int Mode(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

// Opens the hive at path and writes a value, so that the companion files exist while it stays
// open.
std::unique_ptr<os::Hive> WrittenHive(const std::string& path) {
  auto hive = os::Hive::Open(path);
  hive->SetValue(*hive->OpenKey("Software\\X", true), "A", os::RegType::Sz, "b");
  return hive;
}

TEST(PrivateFileTest, ANewHiveItsCompanionsAndItsNewFoldersAreTheUsersAlone) {
  for (const mode_t mask : {0000, 0022}) {
    SCOPED_TRACE("umask " + std::to_string(mask));
    const Umask umask(mask);
    testsupport::TempDir dir("qzmode");
    chmod(dir.Root().c_str(), 0755);  // a folder that exists keeps its mode
    const std::string hivePath = dir.Path("made/sub/h.db");
    const auto hive = WrittenHive(hivePath);
    EXPECT_EQ(Mode(dir.Root()), 0755);
    EXPECT_EQ(Mode(dir.Path("made")), 0700);
    EXPECT_EQ(Mode(dir.Path("made/sub")), 0700);
    for (const char* suffix : {"", "-wal", "-shm"}) {
      EXPECT_EQ(Mode(hivePath + suffix), 0600) << "h.db" << suffix;
    }
  }
}

TEST(PrivateFileTest, AHiveThatExistsKeepsItsModeAndItsCompanionsFollowIt) {
  const Umask umask(0000);
  testsupport::TempDir dir("qzmode");
  const std::string hivePath = dir.Path("h.db");
  WrittenHive(hivePath).reset();  // closed: the companions are gone
  ASSERT_EQ(Mode(hivePath + "-wal"), -1);
  ASSERT_EQ(chmod(hivePath.c_str(), 0640), 0);
  const auto hive = WrittenHive(hivePath);
  for (const char* suffix : {"", "-wal", "-shm"}) {
    EXPECT_EQ(Mode(hivePath + suffix), 0640) << "h.db" << suffix;
  }
}

TEST(PrivateFileTest, PreparingLeavesWhatExistsAndNamesWhatCannotBeMade) {
  const Umask umask(0022);
  testsupport::TempDir dir("qzmode");
  std::ofstream(dir.Path("data")) << "kept";
  ASSERT_EQ(chmod(dir.Path("data").c_str(), 0644), 0);
  EXPECT_EQ(os::PreparePrivateFile(dir.Path("data")), std::nullopt);
  EXPECT_EQ(Mode(dir.Path("data")), 0644);
  EXPECT_EQ(std::filesystem::file_size(dir.Path("data")), 4u);

  EXPECT_EQ(os::PreparePrivateFile(dir.Path("new")), std::nullopt);
  EXPECT_EQ(Mode(dir.Path("new")), 0600);
  EXPECT_EQ(std::filesystem::file_size(dir.Path("new")), 0u);

  // A file where a folder should be.
  const auto blocked = os::PreparePrivateFile(dir.Path("data/sub/file"));
  ASSERT_TRUE(blocked.has_value());
  EXPECT_EQ(blocked->folder, dir.Path("data"));
  EXPECT_EQ(blocked->error.kind, os::ErrorKind::kNotADirectory);
  // A folder that cannot be written.
  ASSERT_EQ(mkdir(dir.Path("locked").c_str(), 0500), 0);
  const auto denied = os::PreparePrivateFile(dir.Path("locked/file"));
  if (geteuid() != 0) {  // root may write anywhere
    ASSERT_TRUE(denied.has_value());
    EXPECT_EQ(denied->folder, "");
    EXPECT_EQ(denied->error.kind, os::ErrorKind::kAccessDenied);
  }
}

}  // namespace
