/*
 * Pins down how classlib compares, maps, trims, replaces and splits text, and how it saves a
 * TStringList. The text functions run over tables of inputs and expected results. The save tests
 * share a fixture with a temporary folder and check the target's bytes, its permissions or
 * attributes, and stray files. Saves that cannot succeed must throw EFileError and leave what was
 * there before.
 */
#include "classlib/SysUtils.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ReadFile.h"
#include "TempDir.h"
#include "classlib/Classes.h"

namespace {

using classlib::CompareText;

// Reduces a comparison result to -1, 0 or 1, so the table fixes the order and not the size of the
// difference: 5 gives 1 - 0 = 1, and -3 gives 0 - 1 = -1.
int Sign(int value) { return (value > 0) - (value < 0); }

// Folding to lower case would turn the first row round, since "u" is 0x75 and lies above "_".
// Signed bytes would do the same to "x" against 0xE9, which would count as -23.
TEST(CompareText, OrdersAsUnsignedUpperCaseCodes) {
  const struct {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"myunit", "my_unit", -1},  // "U" (0x55) before "_" (0x5F)
      {"unit1", "unita", -1},     // digits before letters
      {"main", "main2", -1},      // a beginning is smaller
      {"", "a", -1},
      {"", "", 0},
      {"Alpha", "aLPHA", 0},
      {"beta", "Gamma", -1},
      // Every letter, lower case too, before the six codes between "Z" and "a".
      {"zeta", "_", -1},
      {"Z", "[", -1},
      {"a", "`", -1},
      {"x", "\xE9", -1},     // high codes are unsigned, after ASCII
      {"\xC9", "\xE9", -1},  // and not case-mapped: they stay different
      {"x.dpk", "X.dpk", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Sign(CompareText(c.a, c.b)), c.sign) << '"' << c.a << "\" vs \"" << c.b << '"';
    EXPECT_EQ(Sign(CompareText(c.b, c.a)), -c.sign) << '"' << c.b << "\" vs \"" << c.a << '"';
  }
}

// The characters "@", "[", "`" and "{" sit directly beside the letter ranges (0x40, 0x5B, 0x60,
// 0x7B), so a range check that is off by one would change them.
TEST(CaseMapping, ChangesOnlyAsciiLetters) {
  const struct {
    std::string text;
    std::string upper;
    std::string lower;
  } cases[] = {
      {"MyUnit.Pas", "MYUNIT.PAS", "myunit.pas"},
      {"-qznosplash", "-QZNOSPLASH", "-qznosplash"},
      {"a_z@[`{1", "A_Z@[`{1", "a_z@[`{1"},
      {"\xE9t\xC9", "\xE9T\xC9", "\xE9t\xC9"},  // 8-bit letters unchanged either way
      {std::string("a\0b", 3), std::string("A\0B", 3), std::string("a\0b", 3)},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(classlib::UpperCase(c.text), c.upper) << c.text;
    EXPECT_EQ(classlib::LowerCase(c.text), c.lower) << c.text;
  }
}

TEST(Trim, RemovesBlanksAndControlCharactersAtBothEnds) {
  const struct {
    std::string text;
    std::string trimmed;
  } cases[] = {
      {"  name  ", "name"},
      {"\t\r\n name \x01", "name"},
      {"in  side", "in  side"},
      {"   ", ""},
      {"", ""},
      {"\xA0x\xA0", "\xA0x\xA0"},  // code 160 is above 32: kept
  };
  for (const auto& c : cases) EXPECT_EQ(classlib::Trim(c.text), c.trimmed) << c.text;
}

// Three matches in "aaa" with two characters each make six; searching the inserted text again
// would find "a" forever.
TEST(ReplaceTextAll, ReplacesEveryMatchIgnoringCase) {
  const struct {
    const char* text;
    const char* pattern;
    const char* replacement;
    const char* result;
  } cases[] = {
      {"a.PAS b.pas", ".pas", "", "a b"},
      {"aaa", "a", "aa", "aaaaaa"},  // replacements are not searched again
      {"abab", "ABA", "x", "xb"},    // matches do not overlap
      {"text", "", "x", "text"},     // an empty pattern matches nothing
      {"text", "longer pattern", "x", "text"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(classlib::ReplaceTextAll(c.text, c.pattern, c.replacement), c.result) << c.text;
  }
}

// The extension keeps its dot and begins at the last dot after the last slash or colon: "a.b:c"
// has none, because its dot comes before the colon.
TEST(FileNameParts, NameAndExtension) {
  const struct {
    const char* path;
    const char* name;
    const char* ext;
  } cases[] = {
      {"/src/demo/Unit1.pas", "Unit1.pas", ".pas"},
      {"My.Unit.pas", "My.Unit.pas", ".pas"},
      {"/src/old.pas/readme", "readme", ""},  // the dot is in a folder's name
      {"c:name", "name", ""},
      {"a.b:c", "c", ""},
      {".pas", ".pas", ".pas"},
      {"noext", "noext", ""},
      {"/trailing/", "", ""},
      {"dot.", "dot.", "."},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(classlib::ExtractFileName(c.path), c.name) << c.path;
    EXPECT_EQ(classlib::ExtractFileExt(c.path), c.ext) << c.path;
  }
}

namespace fs = std::filesystem;

class SaveToFileTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return dir_.Path(name); }
  static std::string Read(const std::string& path) { return testsupport::ReadFile(path); }
  // Takes in whatever the folder holds, so a leftover temporary file shows up as an extra name.
  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_.Root())) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }
  // GoogleTest builds a new fixture object for each test, so this member is constructed anew each
  // time.
  testsupport::TempDir dir_{"qz-save"};
};

TEST_F(SaveToFileTest, WritesEveryLineWithCrLfAsRawBytes) {
  classlib::TStringList list;
  EXPECT_EQ(list.Add("File,FileMenu,0"), 0);
  EXPECT_EQ(list.Add(""), 1);
  EXPECT_EQ(list.Add("   &Open\xE9,FileOpenItem,-1"), 2);
  list.SaveToFile(Path("menuitems.txt"));
  // An empty line is a bare CR LF, the last line is ended too, and 0xE9 stays one byte instead of
  // becoming UTF-8.
  EXPECT_EQ(Read(Path("menuitems.txt")), "File,FileMenu,0\r\n\r\n   &Open\xE9,FileOpenItem,-1\r\n");
  EXPECT_EQ(Listing(), std::vector<std::string>{"menuitems.txt"});  // no temporary file left

  classlib::TStringList empty;
  empty.SaveToFile(Path("empty.txt"));
  EXPECT_TRUE(fs::exists(Path("empty.txt")));
  EXPECT_EQ(Read(Path("empty.txt")), "");
}

#ifndef _WIN32  // POSIX permissions and symbolic links
TEST_F(SaveToFileTest, ReplacesAnExistingFileKeepingItsPermissions) {
  // The unnamed stream closes at the end of this statement, so the old text is on disk before the
  // save. It is longer than the new text, so a file overwritten without being cut would show a
  // tail.
  std::ofstream(Path("list.txt"), std::ios::binary) << "a much longer old content\r\n";
  // This is mode 0640; a new file under the common umask 022 would get 0644, so a lost mode is
  // noticed.
  fs::permissions(Path("list.txt"),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  classlib::TStringList list;
  list.Add("new");
  list.SaveToFile(Path("list.txt"));
  EXPECT_EQ(Read(Path("list.txt")), "new\r\n");
  EXPECT_EQ(fs::status(Path("list.txt")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  // Through a symbolic link, the file it names is replaced and the link stays.
  fs::create_symlink(Path("list.txt"), Path("link.txt"));
  list.Add("through the link");
  list.SaveToFile(Path("link.txt"));
  // is_symlink looks at the link itself. A save that renamed its result onto the link's path would
  // leave a plain file here and the old line in list.txt.
  EXPECT_TRUE(fs::is_symlink(Path("link.txt")));
  EXPECT_EQ(Read(Path("list.txt")), "new\r\nthrough the link\r\n");
}

#else   // the Windows cases: the file's own attributes, a file that another program holds open
TEST_F(SaveToFileTest, ReplacesAnExistingFileKeepingItsAttributes) {
  const std::string hidden = Path("hidden.txt");
  std::ofstream(hidden, std::ios::binary) << "a much longer old content\r\n";
  ASSERT_TRUE(SetFileAttributesA(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  classlib::TStringList list;
  list.Add("new");
  list.SaveToFile(hidden);
  EXPECT_EQ(Read(hidden), "new\r\n");
  // Windows sets the archive attribute on writes by itself, so just the hidden one shows that
  // attributes were carried over.
  EXPECT_NE(GetFileAttributesA(hidden.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);

  // A read-only file is refused, as the system's own tools refuse it, and stays as it was.
  const std::string readOnly = Path("readonly.txt");
  std::ofstream(readOnly, std::ios::binary) << "old\r\n";
  ASSERT_TRUE(SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_THROW(list.SaveToFile(readOnly), classlib::EFileError);
  EXPECT_EQ(Read(readOnly), "old\r\n");
  EXPECT_EQ(Listing(), (std::vector<std::string>{"hidden.txt", "readonly.txt"}));
  // Windows refuses to delete a read-only file, so the attribute is cleared before the test ends.
  SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(SaveToFileTest, AFailedReplaceLeavesTheOldFileWhole) {
  const std::string target = Path("list.txt");
  std::ofstream(target, std::ios::binary) << "old\r\n";
  // Another program reads the file and lets nobody delete or rename it meanwhile.
  const HANDLE reader = CreateFileA(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  classlib::TStringList list;
  for (int i = 0; i < 10; ++i) list.Add("a new line");
  try {
    list.SaveToFile(target);
    // Records the failure without leaving the test, so the handle below is still closed.
    ADD_FAILURE() << "replaced a file that another program holds open";
  } catch (const classlib::EFileError& e) {
    EXPECT_NE(std::string(e.what()).find("\"" + target + "\": "), std::string::npos) << e.what();
  }
  CloseHandle(reader);
  EXPECT_EQ(Read(target), "old\r\n");
  EXPECT_EQ(Listing(), std::vector<std::string>{"list.txt"});  // no temporary file left
}
#endif  // _WIN32

TEST_F(SaveToFileTest, FailureNamesThePathAndTheReason) {
  fs::create_directory(Path("folder"));
  const struct {
    std::string path;
    std::string reason;
  } cases[] = {
#ifdef _WIN32
      {Path("missing/list.txt"), "not found"},
      {Path("folder"), "denied"},
#else
      {Path("missing/list.txt"), "No such file or directory"},
      {Path("folder"), "Is a directory"},
#endif
  };
  classlib::TStringList list;
  list.Add("line");
  for (const auto& c : cases) {
    try {
      list.SaveToFile(c.path);
      ADD_FAILURE() << "saved to " << c.path;
    } catch (const classlib::EFileError& e) {
      const std::string text = e.what();
      EXPECT_NE(text.find("\"" + c.path + "\""), std::string::npos) << text;
      EXPECT_NE(text.find(c.reason), std::string::npos) << text;
    }
  }
  // A failed save must neither replace the folder nor leave a temporary file inside it.
  EXPECT_TRUE(fs::is_directory(Path("folder")));
  EXPECT_TRUE(fs::is_empty(Path("folder")));
}

#ifndef _WIN32  // a file size limit (setrlimit) in a child process (fork)
TEST_F(SaveToFileTest, AFailedWriteLeavesTheOldFileWhole) {
  const std::string target = Path("list.txt");
  std::ofstream(target, std::ios::binary) << "old\r\n";
  // A child process limited to 16-byte files: writing the long list fails half-way.
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  // The child leaves through _exit on these paths, which skips destructors, so it does not tear
  // down the fixture it shares with the parent. Its exit code carries the result.
  if (child == 0) {
    // By default this signal ends the process; ignored, the write returns the error "File too
    // large" instead, which the save can report.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{16, 16};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(77);
    classlib::TStringList list;
    // Each line takes 28 + 2 = 30 bytes, so even the first passes the limit of 16.
    for (int i = 0; i < 10; ++i) list.Add("a line longer than the limit");
    try {
      list.SaveToFile(target);
    } catch (const classlib::EFileError& e) {
      _exit(std::string(e.what()).find("File too large") != std::string::npos ? 0 : 2);
    }
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // False when a signal killed the child, in which case there is no exit code to read.
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot limit the file size";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the save succeeded; 2: the error lacks the reason";
  EXPECT_EQ(Read(target), "old\r\n");
  EXPECT_EQ(Listing(), std::vector<std::string>{"list.txt"});
}

#endif  // _WIN32

}  // namespace
