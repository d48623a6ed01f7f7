// The directory-reader tests' fixture: a fresh temporary folder, removed with everything in
// it afterwards, and a reader that collects a folder's entries by name.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "TempDir.h"
#include "os/FileSystem.h"

namespace testsupport {

// A fresh temporary folder, removed with everything in it afterwards.
class FileSystemFixture : public ::testing::Test {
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

}  // namespace testsupport
