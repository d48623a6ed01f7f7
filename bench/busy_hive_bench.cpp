// busy_hive_bench: how long the real host takes to start with the real add-in and build its
// directory menus, with and without another connection holding the hive's write lock (as a
// second IDE in the middle of a save would). The two kinds of start-up alternate, round by
// round, so that load elsewhere on the machine falls on both; each is judged by its median, and
// the summary prints the ratio held / free with PASS or FAIL.
//
// One start-up: the IDE is constructed and started (the add-in reads its settings and builds
// one directory menu per entry), every directory menu is checked to be there, and the IDE ends.
// The current-user hive is closed after each one, so every start-up opens the file afresh. The
// wait limit is the default one: a start-up that waited for the lock would take seconds.
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "HostSession.h"
#include "QZConsts.h"
#include "classlib/Registry.h"
#include "os/Registry.h"

namespace qzbench {
namespace {

constexpr int kEntries = 20;  // directory menus, each a folder of kFiles units
constexpr int kFiles = 50;
constexpr int kRounds = 15;           // start-ups of each kind
constexpr double kTargetRatio = 1.5;  // held / free, medians

// Holds the hive's write lock from a connection of its own, with a change made and not
// committed, until it ends.
class WriteLock {
 public:
  explicit WriteLock(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        sqlite3_exec(db_, "BEGIN IMMEDIATE; UPDATE reg_keys SET name = name", nullptr, nullptr,
                     nullptr) != SQLITE_OK) {
      const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw std::runtime_error("cannot hold the write lock of " + path + ": " + message);
    }
  }
  WriteLock(const WriteLock&) = delete;
  WriteLock& operator=(const WriteLock&) = delete;
  ~WriteLock() {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
  }

 private:
  sqlite3* db_ = nullptr;
};

std::string Caption(int n) { return "Menu " + std::to_string(n); }

// The entries and their folders, in a hive of their own.
void WriteSettings(const std::filesystem::path& root, const std::string& hive) {
  os::SetCurrentUserHivePath(hive);
  classlib::TRegistry registry;
  if (!registry.OpenKey(std::string(qz::kRegistryKey), true)) {
    throw std::runtime_error("cannot open the settings key");
  }
  registry.BeginUpdate();
  for (int n = 1; n <= kEntries; ++n) {
    const std::filesystem::path dir = root / ("dir" + std::to_string(n));
    std::filesystem::create_directories(dir);
    for (int f = 0; f < kFiles; ++f) std::ofstream(dir / ("unit" + std::to_string(f) + ".pas"));
    const std::string number = std::to_string(n);
    registry.WriteString(std::string(qz::kDirectoryValue) + number, dir.string());
    registry.WriteString(std::string(qz::kCaptionValue) + number, Caption(n));
    registry.WriteString(std::string(qz::kFileTypesValue) + number, "1111");
  }
  registry.CommitUpdate();
  os::SetCurrentUserHivePath("");
}

// One start-up, in milliseconds; throws when the IDE did not start or a menu is missing.
double StartUp(const std::string& hive) {
  const auto start = std::chrono::steady_clock::now();
  {
    HostSession session(hive, QZ_ADDIN_PATH);
    if (!session.Start()) throw std::runtime_error("the IDE did not start: " + session.errors());
    for (int n = 1; n <= kEntries; ++n) {
      if (session.DirectoryMenu(Caption(n)) == nullptr) {
        throw std::runtime_error("no directory menu " + Caption(n) + ": " + session.errors());
      }
    }
  }
  const auto end = std::chrono::steady_clock::now();
  os::SetCurrentUserHivePath("");  // the next start-up opens the file afresh
  return std::chrono::duration<double, std::milli>(end - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

int Run() {
  std::string pattern = (std::filesystem::temp_directory_path() / "qz-busy-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make " + pattern);
  const std::filesystem::path root = pattern;
  const std::string hive = (root / "hive.db").string();
  int status = 1;
  try {
    WriteSettings(root, hive);
    StartUp(hive);  // a warm-up: the add-in loaded once, the folders in the cache
    std::vector<double> free;
    std::vector<double> held;
    for (int round = 0; round < kRounds; ++round) {
      for (const bool locked : {round % 2 == 0, round % 2 != 0}) {
        std::optional<WriteLock> lock;
        if (locked) lock.emplace(hive);
        (locked ? held : free).push_back(StartUp(hive));
      }
    }
    const double ratio = Median(held) / Median(free);
    std::cout << "start-up with " << kEntries << " directory menus of " << kFiles
              << " units, median of " << kRounds << " each:\n"
              << "  free hive          " << Median(free) << " ms\n"
              << "  write lock held    " << Median(held) << " ms\n"
              << "  ratio held / free  " << ratio << "  (target <= " << kTargetRatio << ") "
              << (ratio <= kTargetRatio ? "PASS" : "FAIL") << "\n";
    status = ratio <= kTargetRatio ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << "busy_hive_bench: " << e.what() << "\n";
  }
  std::filesystem::remove_all(root);
  return status;
}

}  // namespace
}  // namespace qzbench

int main() {
  try {
    return qzbench::Run();
  } catch (const std::exception& e) {
    std::cerr << "busy_hive_bench: " << e.what() << "\n";
    return 1;
  }
}
