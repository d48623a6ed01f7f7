// The directory reader on POSIX: the Windows attributes mapped from file types, names and
// permissions; fifos, symbolic links.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "FileSystemFixture.h"
#include "os/FileSystem.h"

namespace {

namespace fs = std::filesystem;
using TempTree = testsupport::FileSystemFixture;

TEST_F(TempTree, MapsEachKindOfEntryToWindowsAttributes) {
  WriteFile("plain.pas", "12345");
  WriteFile(".hidden");
  fs::create_directory(Path("sub"));
  fs::create_directory(Path(".hiddendir"));
  fs::create_directory(Path("old.pas"));
  // Opening a fifo to read it blocks while nothing has it open for writing, so the reader has to
  // tell this entry by its type and must not open it.
  ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0644), 0);
  // The target is never made, so following this link fails and the entry can be described only as
  // the link itself.
  fs::create_symlink(Path("nowhere"), Path("dangling"));
  fs::create_directory_symlink(Path("sub"), Path("linkdir"));
  fs::create_symlink(Path("plain.pas"), Path("linkfile"));

  const auto entries = ReadAll(root_);
  struct Expected {
    const char* name;
    unsigned attributes;
  };
  // Eleven entries: the nine made above and the two dot entries, which begin with "." and still
  // must not be hidden. "old.pas" is a folder whose name looks like a file's, so the type has to
  // come from the file system and not from the extension.
  const Expected expected[] = {
      {".", os::kAttrDirectory},       {"..", os::kAttrDirectory},
      {"plain.pas", os::kAttrArchive}, {".hidden", os::kAttrArchive | os::kAttrHidden},
      {"sub", os::kAttrDirectory},     {".hiddendir", os::kAttrDirectory | os::kAttrHidden},
      {"old.pas", os::kAttrDirectory}, {"pipe", os::kAttrSystem},
      {"dangling", os::kAttrSystem},   {"linkdir", os::kAttrDirectory},
      {"linkfile", os::kAttrArchive},
  };
  // With the sizes equal and each expected name found below, the folder can hold no entry that the
  // table lacks.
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
  // The entry carries whole seconds, as st_mtime does; the fraction that the file system may keep
  // is not compared.
  EXPECT_EQ(entries.at("plain.pas").modified, static_cast<std::int64_t>(st.st_mtime));

  // Kinds only: the same kinds (links followed, dangling links system files), nothing else.
  const auto kinds = ReadAll(root_, os::EntryDetail::kKinds);
  EXPECT_EQ(kinds.size(), std::size(expected));
  for (const auto& e : expected) {
    const auto found = kinds.find(e.name);
    ASSERT_NE(found, kinds.end()) << e.name;
    // No mask here, unlike the full read above: a kinds-only reader must leave the read-only bit
    // clear whoever runs the test.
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

  // For root access() grants writing whatever the mode says, so the direct check would prove
  // nothing and the child process below takes its place.
  if (!AccessIgnoresPermissions(Path("locked.txt"))) {
    const auto entries = ReadAll(root_);
    EXPECT_NE(entries.at("locked.txt").attributes & os::kAttrReadOnly, 0u);
    EXPECT_EQ(entries.at("open.txt").attributes & os::kAttrReadOnly, 0u);
    return;
  }

  // Running as root: the same files, seen by an unprivileged user in a child process.
  fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
  // The file belongs to root here, so it is the write bit for others that lets the child's user
  // write it.
  fs::permissions(Path("open.txt"), fs::perms::all);
  // Giving up root cannot be undone, so a child does it and the test process keeps the rights it
  // needs to clear the folder away.
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    // The group goes first, since setgid is refused once setuid has given up root. _exit ends the
    // child on the spot, so the fixture's clean-up does not run a second time there.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(77);
    int result = 0;
    auto reader = os::DirReader::Open(root_);
    // The two findings below are bits and add up to 3 at most, so 10 and 77 cannot be mistaken for
    // them.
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
  // This has to come before the comparison with 0, which would report a missing right to switch
  // users as a failure.
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot switch to an unprivileged user";
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "1: a file without write permission was not read-only; 2: a writable one was; "
         "10: the folder could not be read";
}

// A folder that may be read but not searched (0644) cannot be searched: the kinds reader refuses
// it, while a searchable folder beside it reads; the full reader lists none of its entries.
TEST_F(TempTree, AFolderThatCannotBeSearchedListsNothing) {
  fs::create_directories(Path("open"));
  fs::create_directories(Path("closed"));
  WriteFile("open/a.pas");
  WriteFile("closed/b.pas");
  fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(Path("closed"), fs::perms::owner_read | fs::perms::owner_write |
                                      fs::perms::group_read | fs::perms::others_read);
  // As root every folder can be searched: the check runs as an unprivileged user then.
  const bool root = geteuid() == 0;
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    if (root && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(77);
    int result = 0;
    if (!os::DirReader::Open(Path("open"), nullptr, os::EntryDetail::kKinds)) result |= 1;
    int error = 0;
    if (os::DirReader::Open(Path("closed"), &error, os::EntryDetail::kKinds)) result |= 2;
    if (error != EACCES) result |= 4;
    if (auto full = os::DirReader::Open(Path("closed"))) {
      while (auto entry = full->Next())
        if (entry->name == "b.pas") result |= 8;
    }
    os::DirListing listing;
    if (!os::ReadDirListing(Path("open"), listing) || listing.entries.size() != 1) result |= 16;
    error = 0;
    if (os::ReadDirListing(Path("closed"), listing, &error) || !listing.entries.empty())
      result |= 32;
    if (error != EACCES) result |= 64;
    _exit(result);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  fs::permissions(Path("closed"), fs::perms::owner_all);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot switch to an unprivileged user";
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "1: the searchable folder did not open; 2: the unsearchable one opened for kinds; "
         "4: its error was not EACCES; 8: the full reader listed a file it cannot reach; 16: "
         "the whole listing of the searchable folder failed; 32: that of the unsearchable one "
         "did not; 64: its error was not EACCES";
}

// The whole listing holds what the kinds reader gives a search for directories and files
// (nothing hidden, no system entries, without "." and ".."), in the same order, across the
// larger reads a large folder takes, with the folder's identity.
TEST_F(TempTree, AWholeListingIsWhatTheKindsReaderFinds) {
  WriteFile("a.pas");
  WriteFile("B.TXT");
  WriteFile(".hidden.pas");
  fs::create_directory(Path("sub"));
  fs::create_directory(Path(".git"));
  ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0644), 0);
  fs::create_symlink(Path("nowhere"), Path("dangling"));
  fs::create_directory_symlink(Path("sub"), Path("linkdir"));
  fs::create_symlink(Path("a.pas"), Path("linkfile"));
  fs::create_symlink(Path("pipe"), Path("linkpipe"));
  // Names long enough that the folder needs more than one read of the first buffer's size.
  for (int i = 0; i < 3000; ++i)
    WriteFile("a_long_name_that_fills_the_listing_quickly_" + std::to_string(i) + ".pas");

  std::vector<std::pair<std::string, bool>> expected;
  auto reader = os::DirReader::Open(root_, nullptr, os::EntryDetail::kKinds);
  ASSERT_TRUE(reader);
  while (auto entry = reader->Next()) {
    if (entry->name == "." || entry->name == "..") continue;
    if ((entry->attributes & (os::kAttrHidden | os::kAttrSystem)) != 0) continue;
    expected.emplace_back(entry->name, (entry->attributes & os::kAttrDirectory) != 0);
  }
  ASSERT_EQ(expected.size(), 3000u + 5u) << "a.pas, B.TXT, sub, linkdir, linkfile and the rest";

  os::DirListing listing;
  listing.names = "left from before";
  listing.entries.push_back({0, 4, true});
  ASSERT_TRUE(os::ReadDirListing(root_, listing));
  std::vector<std::pair<std::string, bool>> actual;
  for (const os::DirListing::Entry& entry : listing.entries)
    actual.emplace_back(std::string(listing.Name(entry)), entry.directory);
  EXPECT_EQ(actual, expected);
  ASSERT_TRUE(listing.hasIdentity);
  EXPECT_EQ(listing.identity, os::IdentityOf(root_));
  EXPECT_EQ(os::ReadDirListing(Path("linkdir") + "/", listing) ? listing.identity : os::FileId{},
            os::IdentityOf(Path("sub")))
      << "a link to a folder lists that folder";

  for (const char* missing : {"nothing", "a.pas", "dangling"}) {
    int error = 0;
    EXPECT_FALSE(os::ReadDirListing(Path(missing), listing, &error)) << missing;
    EXPECT_NE(error, 0) << missing;
    EXPECT_TRUE(listing.entries.empty() && !listing.hasIdentity) << missing;
  }
}

TEST_F(TempTree, SymbolicLinksAreFollowedForExistenceAndIdentity) {
  WriteFile("a");
  fs::create_directory(Path("dir"));
  fs::create_symlink(Path("a"), Path("link-to-a"));
  fs::create_directory_symlink(Path("dir"), Path("link-to-dir"));
  EXPECT_TRUE(os::DirectoryExists(Path("link-to-dir")));
  EXPECT_TRUE(os::FileExists(Path("link-to-a")));
  EXPECT_EQ(os::IdentityOf(Path("link-to-a")), os::IdentityOf(Path("a")));
  EXPECT_EQ(os::IdentityOf(Path("dir")), os::IdentityOf(Path("link-to-dir")));
}

}  // namespace
