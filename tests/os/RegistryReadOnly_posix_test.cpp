// The hive file where it may be read but not written: in a folder that is a read-only mount,
// which binds root as well as everyone else (ReadOnlyMount.h), with the hive file read-only there
// too or writable, closed or open in another program (its -wal and -shm beside it); and files
// that are not a hive, or a hive whose -wal holds changes that only a writer can read.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ReadFile.h"
#include "ReadOnlyMount.h"
#include "TempDir.h"
#include "os/Registry.h"

namespace {

using os::Hive;
using os::RegistryError;
using os::RegType;

const std::string kKey = "Software\\Maker\\App";

// What a reader of the hive at path finds and what its changes are told, a line each.
std::string Report(const std::string& path) {
  std::unique_ptr<Hive> hive;
  try {
    hive = Hive::Open(path);
  } catch (const RegistryError& e) {
    return std::string("open: ") + e.what() + "\n";
  }
  std::ostringstream out;
  const auto key = hive->OpenKey(kKey, false);
  out << "values:";
  if (key) {
    for (const os::RegValue& value : hive->Values(*key))
      out << " " << value.name << "=" << value.data;
  } else {
    out << " no key";
  }
  out << "\n";
  const auto attempt = [&](const char* what, const auto& change) {
    try {
      change();
      out << what << ": done\n";
    } catch (const RegistryError& e) {
      out << what << ": " << e.what() << "\n";
    }
  };
  if (key) {
    attempt("open with create", [&] {
      if (hive->OpenKey("software\\maker\\APP", true) != key) throw RegistryError("another key");
    });
  }
  attempt("make a key", [&] { hive->OpenKey("Software\\Maker\\New", true); });
  if (key) attempt("set a value", [&] { hive->SetValue(*key, "Text", RegType::Sz, "changed"); });
  attempt("begin a transaction", [&] { Hive::Transaction transaction(*hive); });
  attempt("delete what is missing", [&] {
    if (hive->DeleteKey("Software\\Missing") || (key && hive->DeleteValue(*key, "Missing"))) {
      throw RegistryError("deleted something");
    }
  });
  return out.str();
}

// The lines Report gives for a hive with these values in kKey (" no key": without kKey) whose
// changes are refused with why.
std::string Refused(const std::string& values, const std::string& why) {
  const bool hasKey = values != " no key";
  std::string lines = "values:" + values + "\n";
  if (hasKey) lines += "open with create: done\n";
  lines += "make a key: " + why + "\n";
  if (hasKey) lines += "set a value: " + why + "\n";
  return lines + "begin a transaction: " + why + "\ndelete what is missing: done\n";
}

// Another program with the hive open, as a running IDE: a child process that opens it, writes a
// value (committed to the -wal, which it keeps beside the hive with the -shm) and holds it open
// until the object ends.
class OtherProgram {
 public:
  OtherProgram(const std::string& path, const std::string& name, const std::string& data) {
    int ready[2];
    int stop[2];
    if (pipe(ready) != 0 || pipe(stop) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(stop[1]);
      int status = 1;
      try {
        const auto hive = Hive::Open(path);
        hive->SetValue(*hive->OpenKey(kKey, false), name, RegType::Sz, data);
        char c = 0;
        if (write(ready[1], "1", 1) == 1 && read(stop[0], &c, 1) >= 0) status = 0;
      } catch (const RegistryError&) {
      }
      _exit(status);
    }
    close(ready[1]);
    close(stop[0]);
    stop_ = stop[1];
    char c = 0;
    ready_ = read(ready[0], &c, 1) == 1;
    close(ready[0]);
  }
  OtherProgram(const OtherProgram&) = delete;
  OtherProgram& operator=(const OtherProgram&) = delete;
  ~OtherProgram() {
    if (stop_ >= 0) close(stop_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  bool Ready() const { return ready_; }

 private:
  pid_t pid_ = -1;
  int stop_ = -1;
  bool ready_ = false;
};

class ReadOnlyHiveTest : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directory(folder_); }
  // A hive with two values in kKey, closed (so with no -wal or -shm beside it).
  void MakeHive(const std::string& path) const {
    const auto hive = Hive::Open(path);
    const os::RegKeyId key = *hive->OpenKey(kKey, true);
    hive->SetValue(key, "Text", RegType::Sz, "one");
    hive->SetValue(key, "Other", RegType::Sz, "two");
  }
  // Report in a child process that sees folder_ read-only (writable, a file in it, excepted).
  std::string ReportReadOnly(const std::string& path,
                             const std::vector<std::string>& writable = {}) {
    const testsupport::ReadOnlyRun run =
        testsupport::RunWithReadOnlyFolder(folder_, writable, [&] { return Report(path); });
    if (!run.made) {
      skipped_ = run.text;
      return "";
    }
    EXPECT_EQ(run.status, 0) << run.text;
    return run.text;
  }

  testsupport::TempDir dir_{"qzreg-ro"};
  const std::string folder_ = dir_.Path("ro");
  const std::string path_ = folder_ + "/hive.db";
  std::string skipped_;
};

TEST_F(ReadOnlyHiveTest, AHiveThatMayNotBeWrittenReadsAndEveryChangeSaysWhyNot) {
  MakeHive(path_);
  const std::string fileReadOnly =
      path_ + ": cannot change the hive: the file may not be written (Read-only file system)";
  const std::string folderReadOnly =
      path_ + ": cannot change the hive: its folder " + folder_ +
      " may not be written (Read-only file system), and a change needs SQLite's companion files "
      "hive.db-wal and hive.db-shm there";
  const struct {
    const char* name;
    bool fileWritable;
    bool openElsewhere;
    std::string expected;
  } cases[] = {
      {"the file and its folder read-only", false, false,
       Refused(" Text=one Other=two", fileReadOnly)},
      {"a writable file in a read-only folder", true, false,
       Refused(" Text=one Other=two", folderReadOnly)},
      // Read through the other program's -wal and -shm: its committed change is seen.
      {"read-only, and open in another program", false, true,
       Refused(" Text=one Other=two Late=three", fileReadOnly)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = testsupport::ReadFile(path_);
    std::unique_ptr<OtherProgram> other;
    if (c.openElsewhere) {
      other = std::make_unique<OtherProgram>(path_, "Late", "three");
      ASSERT_TRUE(other->Ready());
    }
    const std::string report = ReportReadOnly(
        path_, c.fileWritable ? std::vector<std::string>{path_} : std::vector<std::string>{});
    if (!skipped_.empty()) GTEST_SKIP() << skipped_;
    EXPECT_EQ(report, c.expected);
    if (!c.openElsewhere) {
      EXPECT_EQ(testsupport::ReadFile(path_), before) << "the hive file was changed";
      EXPECT_FALSE(std::filesystem::exists(path_ + "-wal"));
    }
  }
}

TEST_F(ReadOnlyHiveTest, FilesThatAreNoHiveOrCannotBeReadWithoutWritingAreRefusedInTheirOwnWords) {
  const std::string path = path_;
  const std::string refusedWhy =
      path + ": cannot change the hive: the file may not be written (Read-only file system)";
  const struct {
    const char* name;
    std::function<void()> make;
    std::string expected;
  } cases[] = {
      {"a text file", [&] { std::ofstream(path) << "Directory1=/home/me\n"; },
       "open: " + path + ": not a registry hive (not an SQLite database)\n"},
      {"a database of another program, in WAL mode",
       [&] {
         sqlite3* db = nullptr;
         sqlite3_open(path.c_str(), &db);
         sqlite3_exec(db, "PRAGMA journal_mode=WAL; CREATE TABLE notes (text)", nullptr, nullptr,
                      nullptr);
         sqlite3_close(db);
       },
       "open: " + path + ": not a registry hive (a database with other tables)\n"},
      // Read as a hive without keys; the tables cannot be made.
      {"an empty file", [&] { std::ofstream{path}; }, Refused(" no key", refusedWhy)},
      // The main file may be part-way through a checkpoint: only the -wal with its index tells.
      {"a hive whose -wal holds changes, without its -shm",
       [&] {
         const std::string elsewhere = dir_.Path("writer.db");
         const auto hive = Hive::Open(elsewhere);
         hive->SetValue(*hive->OpenKey(kKey, true), "Text", RegType::Sz, "in the -wal");
         std::filesystem::copy_file(elsewhere, path);
         std::filesystem::copy_file(elsewhere + "-wal", path + "-wal");
       },
       "open: " + path + ": cannot read the hive: its write-ahead log " + path +
           "-wal holds changes that SQLite reads only with the index " + path +
           "-shm, which cannot be made here (" + path +
           ": cannot read or write the hive: unable to open database file)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directory(folder_);
    c.make();
    const std::string report = ReportReadOnly(path);
    if (!skipped_.empty()) GTEST_SKIP() << skipped_;
    EXPECT_EQ(report, c.expected);
  }
}

}  // namespace
