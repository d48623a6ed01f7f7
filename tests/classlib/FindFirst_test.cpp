#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <unistd.h>
#endif
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "TempDir.h"
#include "classlib/SysUtils.h"
#include "os/Error.h"

namespace {

namespace fs = std::filesystem;
using namespace classlib;
using Names = std::set<std::string>;

// A folder with one entry of every kind that the search treats differently. Each platform
// makes them its own way, with the same names: on POSIX the hidden entries begin with ".",
// "linkdir" links to a folder, and the system files are a fifo and a dangling link; on Windows
// the hidden, system and read-only entries have those attributes, and "linkdir" is a folder.
class FindFirstTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Write("Unit1.pas", "unit Unit1;");
    Write("noext");
    Write("Readme.TXT");
    Write("readonly.pas");
    Write(".hidden.pas");
    fs::create_directory(Path("sub"));
    fs::create_directory(Path(".hiddendir"));
    fs::create_directory(Path("old.pas"));
#ifdef _WIN32
    fs::create_directory(Path("linkdir"));
    Write("pipe.pas");
    Write("dangling.pas");
    const struct {
      const char* name;
      DWORD attributes;
    } marked[] = {
        {"readonly.pas", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE},
        {".hidden.pas", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE},
        {".hiddendir", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_DIRECTORY},
        {"pipe.pas", FILE_ATTRIBUTE_SYSTEM},
        {"dangling.pas", FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE},
    };
    for (const auto& m : marked) {
      ASSERT_TRUE(SetFileAttributesA(Path(m.name).c_str(), m.attributes)) << m.name;
    }
#else
    fs::permissions(Path("readonly.pas"), fs::perms::owner_read | fs::perms::group_read);
    fs::create_directory_symlink(Path("sub"), Path("linkdir"));
    ASSERT_EQ(mkfifo(Path("pipe.pas").c_str(), 0644), 0);
    fs::create_symlink(Path("gone"), Path("dangling.pas"));
#endif
  }
  std::string Path(const std::string& name) const { return dir_.Path(name); }
  void Write(const std::string& name, const std::string& content = "x") const {
    std::ofstream(Path(name), std::ios::binary) << content;
  }
  // Every name that a search of mask in the folder returns, checking that the search ends
  // with a non-zero code.
  Names Search(const std::string& mask, int attr, TFindDetail detail = TFindDetail::fdAll) const {
    Names names;
    TSearchRec rec;
    int result = FindFirst(Path(mask), attr, rec, detail);
    while (result == 0) {
      EXPECT_TRUE(names.insert(rec.Name).second) << "returned twice: " << rec.Name;
      result = FindNext(rec);
    }
    EXPECT_NE(result, 0);
    FindClose(rec);
    return names;
  }

  testsupport::TempDir dir_{"qz-find"};
};

TEST_F(FindFirstTest, AttributeMaskExcludesHiddenSystemAndUnaskedDirectories) {
  const Names files = {"Unit1.pas", "noext", "Readme.TXT", "readonly.pas"};
  Names with_dirs = files;
  with_dirs.insert({".", "..", "sub", "old.pas", "linkdir"});
  Names everything = with_dirs;
  everything.insert({".hidden.pas", ".hiddendir", "pipe.pas", "dangling.pas"});

  EXPECT_EQ(Search("*.*", faReadOnly | faDirectory), with_dirs);  // the directory menu's 17
  EXPECT_EQ(Search("*.*", faDirectory), with_dirs);               // read-only changes nothing
  EXPECT_EQ(Search("*.*", 0), files);
  EXPECT_EQ(Search("*.*", faAnyFile), everything);

  Names hidden_too = with_dirs;
  hidden_too.insert({".hidden.pas", ".hiddendir"});
  EXPECT_EQ(Search("*.*", faDirectory | faHidden), hidden_too);
  Names system_too = files;
  system_too.insert({"pipe.pas", "dangling.pas"});
  EXPECT_EQ(Search("*.*", faSysFile), system_too);

  // A search for kinds only filters by the same attributes.
  for (int attr : {faReadOnly | faDirectory, 0, faAnyFile, faDirectory | faHidden, faSysFile}) {
    EXPECT_EQ(Search("*.*", attr, TFindDetail::fdKindsOnly), Search("*.*", attr)) << attr;
  }
}

TEST_F(FindFirstTest, MasksMatchWithoutRegardToCase) {
  const struct {
    const char* mask;
    int attr;
    Names names;
  } cases[] = {
      {"*.pas", 0, {"Unit1.pas", "readonly.pas"}},
      {"*.PAS", 0, {"Unit1.pas", "readonly.pas"}},
      {"*.pas", faDirectory, {"Unit1.pas", "readonly.pas", "old.pas"}},
      {"unit?.pas", 0, {"Unit1.pas"}},
      {"u*", 0, {"Unit1.pas"}},
      {"*", 0, {"Unit1.pas", "noext", "Readme.TXT", "readonly.pas"}},
      {"noext.*", 0, {"noext"}},  // ".*" also matches no extension at all
      {"*.txt", 0, {"Readme.TXT"}},
      {"*e*e*", 0, {"Readme.TXT"}},
      {"?????", 0, {"noext"}},
      {"*.p", 0, {}},
      {"", 0, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Search(c.mask, c.attr), c.names) << c.mask;
}

TEST_F(FindFirstTest, FillsTheRecordOfEachMatch) {
  TSearchRec rec;
  ASSERT_EQ(FindFirst(Path("unit1.PAS"), 0, rec), 0);
  EXPECT_EQ(rec.Name, "Unit1.pas");
  EXPECT_EQ(rec.Size, 11);
  EXPECT_EQ(rec.Attr & ~faReadOnly, faArchive);
  struct stat st {};
  ASSERT_EQ(stat(Path("Unit1.pas").c_str(), &st), 0);
  EXPECT_EQ(rec.Time, static_cast<std::int64_t>(st.st_mtime));

  // Kinds only: no size, time or read-only bit.
  ASSERT_EQ(FindFirst(Path("unit1.PAS"), 0, rec, TFindDetail::fdKindsOnly), 0);
  EXPECT_EQ(rec.Attr, faArchive);
  EXPECT_EQ(rec.Size, 0);
  EXPECT_EQ(rec.Time, 0);

  ASSERT_EQ(FindFirst(Path("old.pas"), faDirectory, rec), 0);  // restarts the search
  EXPECT_EQ(rec.Attr & faDirectory, faDirectory);
  EXPECT_EQ(rec.Size, 0);
  EXPECT_NE(FindNext(rec), 0);
  EXPECT_NE(FindNext(rec), 0);  // stays at the end
  FindClose(rec);
  FindClose(rec);
  EXPECT_NE(FindNext(rec), 0);
}

TEST_F(FindFirstTest, FolderThatCannotBeSearched) {
  const struct {
    std::string path;
    os::ErrorKind kind;
  } cases[] = {
      {Path("missing/*.*"), os::ErrorKind::kNotFound},
      {Path("noext/*.*"), os::ErrorKind::kNotADirectory},
      {Path("*.none"), os::ErrorKind::kNotFound},  // a folder without a match
  };
  for (const auto& c : cases) {
    TSearchRec rec;
    const int code = FindFirst(c.path, faAnyFile, rec);
    EXPECT_EQ(os::ErrorFromNative(code).kind, c.kind) << c.path << ": " << code;
    EXPECT_NE(FindNext(rec), 0) << c.path;
  }
}

#ifdef _WIN32
// This process's open handles, counted by asking for each handle value in turn. Handle values
// are multiples of 4 and a new handle takes the lowest free one, so the first 4096 values hold
// every handle that a test process opens. The system's list of every process's handles
// (NtQuerySystemInformation) is not used: under Wine 8 that query crashes the Wine server when
// some process has no handle yet (one that is just starting), and every program then waiting on
// the server hangs for good.
int HandlesFoundByValue() {
  int count = 0;
  for (std::uintptr_t value = 4; value <= 4 * 4096; value += 4) {
    DWORD flags = 0;
    if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
  }
  return count;
}
#endif

// The process's open descriptors (handles on Windows), or -1 when they cannot be counted.
int OpenDescriptors() {
#ifdef _WIN32
  DWORD handles = 0;
  if (GetProcessHandleCount(GetCurrentProcess(), &handles) && handles > 0) {
    return static_cast<int>(handles);
  }
  return HandlesFoundByValue();  // Wine's GetProcessHandleCount gives 0
#else
  int count = 0;
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return -1;
  while (readdir(dir) != nullptr) ++count;
  closedir(dir);
  return count;
#endif
}

TEST_F(FindFirstTest, AnUnfinishedSearchIsClosedByItsRecord) {
  const int before = OpenDescriptors();
  if (before <= 0) GTEST_SKIP() << "the system counts no descriptors of this process";
  {
    TSearchRec rec;
    ASSERT_EQ(FindFirst(Path("*.*"), faAnyFile, rec), 0);
    ASSERT_EQ(FindFirst(Path("*.*"), faAnyFile, rec), 0);  // the first search is closed
    EXPECT_EQ(OpenDescriptors(), before + 1);
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
