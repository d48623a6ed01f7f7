// The writer and reader processes of the concurrent list tests (ConcurrentLists_test.cpp), on the
// add-in's real code paths:
//
//   qz_settings_list [--registry FILE] save DIR STOPFILE PAUSE_MS
//       saves the two lists of 300 entries ("aaa N" and "bbb N", every directory DIR) one after
//       the other, round after round, until STOPFILE exists, with a pause of PAUSE_MS after each:
//       rounds 4k and 4k+1 through the configuration dialog's save (qz::WriteSettingsIfUnchanged,
//       against the list read just before), rounds 4k+2 and 4k+3 through the host's reg import of a
//       file that deletes the key and writes it again (what reg export --clean writes). Prints the
//       number of saves.
//   qz_settings_list [--registry FILE] read
//       reads the list as the dialog loads it and prints "aaa=N bbb=M", the entries of each list.
//   qz_settings_list [--registry FILE] clear
//       deletes the settings key.
//
// Without --registry: the current user's default hive (on Windows the registry itself). Exit
// status 0, or 1 with the error on standard error.
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "QZConsts.h"
#include "os/Registry.h"
#include "qzhost/registry/RegFile.h"
#include "qzhost/registry/RegFileHive.h"
#include "settings/SettingsKey.h"

namespace {

constexpr int kEntries = 300;

std::vector<qz::DirectoryMenuEntry> List(const std::string& prefix, const std::string& dir) {
  std::vector<qz::DirectoryMenuEntry> rows;
  for (int n = 1; n <= kEntries; ++n) {
    rows.push_back({prefix + " " + std::to_string(n), dir,
                    qz::FileTypesFromString(prefix == "aaa" ? "1111" : "1010")});
  }
  return rows;
}

// The document of a .reg file that deletes the settings key and writes rows into it again.
qzhost::regfile::Document CleanImport(const std::vector<qz::DirectoryMenuEntry>& rows) {
  using qzhost::regfile::Value;
  qzhost::regfile::Document document;
  const std::string key(qz::kRegistryKey);
  document.keys.push_back({key, true, {}, 0});
  qzhost::regfile::Key written{key, false, {}, 0};
  int n = 0;
  for (const qz::DirectoryMenuEntry& row : rows) {
    ++n;
    written.values.push_back(
        Value{qz::NumberedValueName(qz::kCaptionValue, n), false, os::RegType::Sz, row.Caption, 0});
    written.values.push_back(Value{qz::NumberedValueName(qz::kDirectoryValue, n), false,
                                   os::RegType::Sz, row.Directory, 0});
    written.values.push_back(Value{qz::NumberedValueName(qz::kFileTypesValue, n), false,
                                   os::RegType::Sz, qz::FileTypesToString(row.FileTypes), 0});
  }
  written.values.push_back(
      Value{std::string(qz::kParentMenuValue), false, os::RegType::Sz, "Mine", 0});
  document.keys.push_back(std::move(written));
  return document;
}

int Save(const std::string& dir, const std::string& stopFile, int pauseMs) {
  const std::vector<qz::DirectoryMenuEntry> lists[] = {List("aaa", dir), List("bbb", dir)};
  int round = 0;
  for (; !std::filesystem::exists(stopFile); ++round) {
    const auto& rows = lists[round % 2];
    if (round % 4 < 2) {
      qz::SettingsSnapshot current;
      const qz::SettingsSnapshot loaded = qz::SettingsKey().Snapshot();
      if (qz::WriteSettingsIfUnchanged(rows, "Mine", loaded, current) != qz::SaveOutcome::kSaved) {
        throw std::runtime_error("the dialog's save did not save");
      }
    } else {
      qzhost::regfile::Apply(os::CurrentUserHive(), CleanImport(rows));
    }
    // A user saves now and then; a writer that saved without a pause would leave a reader of
    // the Windows registry, whose reads cannot be one snapshot, no gap to read in.
    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
  }
  std::printf("%d\n", round);
  return 0;
}

int Read() {
  int aaa = 0;
  int bbb = 0;
  for (const qz::DirectoryMenuEntry& entry : qz::ReadSettings().Entries) {
    if (entry.Caption.starts_with("aaa ")) ++aaa;
    if (entry.Caption.starts_with("bbb ")) ++bbb;
  }
  std::printf("aaa=%d bbb=%d\n", aaa, bbb);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 2 && args[0] == "--registry") {
      os::SetCurrentUserHivePath(args[1]);
      args.erase(args.begin(), args.begin() + 2);
    }
    if (args.size() == 4 && args[0] == "save") return Save(args[1], args[2], std::stoi(args[3]));
    if (args.size() == 1 && args[0] == "read") return Read();
    if (args.size() == 1 && args[0] == "clear") {
      os::CurrentUserHive().DeleteKey(qz::kRegistryKey);
      return 0;
    }
    std::fprintf(stderr,
                 "usage: qz_settings_list [--registry FILE] save DIR STOPFILE | read | clear\n");
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qz_settings_list: %s\n", e.what());
    return 1;
  }
}
