// registry_save_bench (Windows, run under Wine by registry_save_bench.sh): how long replacing the
// add-in's list of n entries in the registry itself takes, for n = 300, 600 and 1,200, by the
// two ways the program saves a list, beside Wine's own registry editor importing the same values:
//
//   dialog   the configuration dialog's save (qz::WriteSettingsIfUnchanged): under the write
//            lock, the stored list read and compared with the one the dialog loaded, the old
//            entries deleted, the new ones and ParentMenu written, as one journalled commit;
//   import   `qzhost reg import` of a .reg file that deletes the key and writes it again (what
//            `reg export --clean` writes): the file parsed and applied as one transaction;
//   regedit  `regedit /s` of the same file, a process of its own (its start counted: the figure
//            "regedit net" takes off the time of importing a file without keys).
//
// Each save replaces a list of the same size whose texts differ (two lists alternate), so every
// value is deleted and written. Each way is timed kRounds times per size, the ways alternating
// round by round; the median counts. Printed: the time per entry of each way at each size, the
// ratio per-entry(1200) / per-entry(300) of each of the program's ways (target at most 1.1), and
// save(1200) / regedit(1200) (target at most 2.0). Exit status 0 when the targets are met, 1
// when one is not, 2 on an error.
//
// It writes the real settings key HKEY_CURRENT_USER\Software\Marhaven\QZ Expert\Delphi 4: run it
// only in a Wine prefix of its own (the script makes one).
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "QZConsts.h"
#include "os/Registry.h"
#include "qzhost/registry/RegFile.h"
#include "qzhost/registry/RegFileHive.h"
#include "settings/SettingsKey.h"

namespace {

constexpr int kRounds = 3;
constexpr int kSizes[] = {300, 600, 1200};
constexpr double kTargetGrowth = 1.1;
constexpr double kTargetToRegedit = 2.0;

using Clock = std::chrono::steady_clock;

std::vector<qz::DirectoryMenuEntry> List(int n, char which) {
  std::vector<qz::DirectoryMenuEntry> rows;
  for (int i = 1; i <= n; ++i) {
    qz::DirectoryMenuEntry row;
    row.Caption = std::string(1, which) + " menu " + std::to_string(i);
    row.Directory = std::string("C:\\Projects\\") + which + "\\folder " + std::to_string(i);
    row.FileTypes = qz::FileTypesFromString(which == 'a' ? "1111" : "1010");
    rows.push_back(row);
  }
  return rows;
}

std::string RegText(const std::string& text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '\\' || c == '"') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// The .reg file that deletes the settings key and writes the list into it again.
std::string RegFile(const std::vector<qz::DirectoryMenuEntry>& rows, const std::string& parent) {
  const std::string key = "HKEY_CURRENT_USER\\" + std::string(qz::kRegistryKey);
  std::ostringstream out;
  out << "REGEDIT4\r\n\r\n[-" << key << "]\r\n\r\n[" << key << "]\r\n";
  int n = 0;
  for (const qz::DirectoryMenuEntry& row : rows) {
    ++n;
    out << RegText("Caption" + std::to_string(n)) << "=" << RegText(row.Caption) << "\r\n";
    out << RegText("Directory" + std::to_string(n)) << "=" << RegText(row.Directory) << "\r\n";
    out << RegText("FileTypes" + std::to_string(n)) << "="
        << RegText(qz::FileTypesToString(row.FileTypes)) << "\r\n";
  }
  out << RegText("ParentMenu") << "=" << RegText(parent) << "\r\n";
  return out.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary);
  file << bytes;
  if (!file.flush()) throw std::runtime_error("cannot write " + path);
}

// Runs command line (a process of its own) to its end; throws unless it exits with 0.
void Run(std::string command) {
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    throw std::runtime_error("cannot start " + command);
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  if (status != 0) throw std::runtime_error(command + " exited with " + std::to_string(status));
}

double Seconds(const std::function<void()>& body) {
  const auto start = Clock::now();
  body();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The stored list, decoded: what a reader sees.
qz::StoredSettings Stored() { return qz::SettingsKey().Snapshot().Decoded(); }

void Expect(const std::vector<qz::DirectoryMenuEntry>& rows, const std::string& parent,
            const char* way) {
  const qz::StoredSettings stored = Stored();
  if (stored.Entries != rows || stored.ParentMenu != parent) {
    throw std::runtime_error(std::string(way) + " did not leave the list it saved");
  }
}

std::string Temp(const std::string& name) {
  char folder[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, folder);
  return std::string(folder) + name;
}

}  // namespace

int main() {
  try {
    const std::string emptyReg = Temp("qz-save-bench-empty.reg");
    WriteFile(emptyReg, "REGEDIT4\r\n\r\n");
    std::map<int, std::map<std::string, double>> perEntry;
    std::map<int, std::map<std::string, double>> total;
    std::printf("%6s %-12s %10s %14s\n", "n", "way", "median s", "per entry ms");
    for (const int n : kSizes) {
      const std::vector<qz::DirectoryMenuEntry> lists[] = {List(n, 'a'), List(n, 'b')};
      const std::string parents[] = {"Menus A", "Menus B"};
      std::string files[2];
      for (int l = 0; l < 2; ++l) {
        files[l] = Temp("qz-save-bench-" + std::to_string(n) + "-" + std::to_string(l) + ".reg");
        WriteFile(files[l], RegFile(lists[l], parents[l]));
      }
      std::map<std::string, std::vector<double>> times;
      int next = 0;  // the list to save next: always the other one
      // Starts each way from the other list, stored the program's way.
      const auto prepare = [&] {
        qzhost::regfile::Apply(os::CurrentUserHive(),
                               qzhost::regfile::Parse(RegFile(lists[next], parents[next])));
        next = 1 - next;
      };
      for (int round = 0; round < kRounds; ++round) {
        prepare();
        {
          const qz::SettingsSnapshot loaded = qz::SettingsKey().Snapshot();
          qz::SettingsSnapshot current;
          times["dialog"].push_back(Seconds([&] {
            if (qz::WriteSettingsIfUnchanged(lists[next], parents[next], loaded, current) !=
                qz::SaveOutcome::kSaved) {
              throw std::runtime_error("the dialog's save did not save");
            }
          }));
          Expect(lists[next], parents[next], "the dialog's save");
        }
        prepare();
        {
          std::ifstream in(files[next], std::ios::binary);
          const std::string bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
          times["import"].push_back(Seconds([&] {
            qzhost::regfile::Apply(os::CurrentUserHive(), qzhost::regfile::Parse(bytes));
          }));
          Expect(lists[next], parents[next], "reg import");
        }
        prepare();
        times["regedit"].push_back(Seconds([&] { Run("regedit.exe /s \"" + files[next] + "\""); }));
        Expect(lists[next], parents[next], "regedit");
        times["regedit-empty"].push_back(
            Seconds([&] { Run("regedit.exe /s \"" + emptyReg + "\""); }));
      }
      times["regedit net"] = {Median(times["regedit"]) - Median(times["regedit-empty"])};
      for (const char* way : {"dialog", "import", "regedit", "regedit net"}) {
        const double seconds = Median(times[way]);
        total[n][way] = seconds;
        perEntry[n][way] = seconds / n;
        std::printf("%6d %-12s %10.3f %14.3f\n", n, way, seconds, 1000 * seconds / n);
      }
      std::fflush(stdout);
      for (const std::string& file : files) DeleteFileA(file.c_str());
    }
    DeleteFileA(emptyReg.c_str());

    bool pass = true;
    const auto judge = [&](const std::string& what, double ratio, double target) {
      const bool ok = ratio <= target;
      pass = pass && ok;
      std::printf("%-44s %6.2f (target <= %.1f) %s\n", what.c_str(), ratio, target,
                  ok ? "PASS" : "FAIL");
    };
    std::printf("\n");
    for (const char* way : {"dialog", "import"}) {
      judge(std::string(way) + ": per entry, 1200 / 300", perEntry[1200][way] / perEntry[300][way],
            kTargetGrowth);
    }
    for (const char* way : {"dialog", "import"}) {
      judge(std::string(way) + "(1200) / regedit(1200)", total[1200][way] / total[1200]["regedit"],
            kTargetToRegedit);
    }
    for (const char* way : {"dialog", "import"}) {
      std::printf("%-44s %6.2f (not judged)\n",
                  (std::string(way) + "(1200) / regedit net(1200)").c_str(),
                  total[1200][way] / total[1200]["regedit net"]);
    }
    return pass ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "registry_save_bench: %s\n", e.what());
    return 2;
  }
}
