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

// A folder deeper than MAX_PATH is found and searched as any other, through its ANSI name.
TEST_F(TempTree, AFolderBeyondMaxPathIsSeenAndSearched) {
  std::wstring wide = L"\\\\?\\";
  for (const char c : root_) wide += static_cast<wchar_t>(c == '/' ? '\\' : c);
  std::string ansi = root_;
  for (const char part : {'a', 'b', 'c'}) {
    const std::string name(100, part);
    wide += L'\\' + std::wstring(name.begin(), name.end());
    ansi += '\\' + name;
    ASSERT_TRUE(CreateDirectoryW(wide.c_str(), nullptr)) << GetLastError();
  }
  const HANDLE file = CreateFileW((wide + L"\\deep.pas").c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  ASSERT_GT(ansi.size(), static_cast<std::size_t>(MAX_PATH));
  EXPECT_TRUE(os::DirectoryExists(ansi));
  EXPECT_TRUE(os::FileExists(ansi + "\\deep.pas"));
  EXPECT_TRUE(ReadAll(ansi, os::EntryDetail::kKinds).count("deep.pas"));
  EXPECT_TRUE(ReadAll(ansi).count("deep.pas"));
  // Taken down through the long names too: the fixture's removal goes by MAX_PATH names.
  DeleteFileW((wide + L"\\deep.pas").c_str());
  for (int i = 0; i < 3; ++i) {
    RemoveDirectoryW(wide.c_str());
    wide.resize(wide.rfind(L'\\'));
  }
}

// A name that the ANSI code page cannot hold is listed by a name that opens the same file: its
// short name (when the code page holds every name, as UTF-8 does, by its own).
TEST_F(TempTree, ANameOutsideTheCodePageIsListedByANameThatOpensIt) {
  const std::wstring name = L"\u0416\u0443\u043a\u4e2d.pas";
  std::wstring wide;
  for (const char c : root_) wide += static_cast<wchar_t>(c == '/' ? '\\' : c);
  const HANDLE file = CreateFileW((wide + L"\\" + name).c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  WriteFile("plain.pas");
  const auto entries = ReadAll(root_);
  ASSERT_EQ(entries.size(), 4u) << "., .., plain.pas and the other one";
  for (const auto& [listed, entry] : entries) {
    if (listed == "." || listed == ".." || listed == "plain.pas") continue;
    EXPECT_EQ(listed.find('?'), std::string::npos) << listed << " (code page " << GetACP() << ")";
    EXPECT_TRUE(os::FileExists(root_ + "\\" + listed))
        << listed << " (code page " << GetACP() << ")";
  }
  DeleteFileW((wide + L"\\" + name).c_str());
}

}  // namespace
