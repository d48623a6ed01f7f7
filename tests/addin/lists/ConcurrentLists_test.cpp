// A list read while another process saves lists: one process alternates two lists of 300 entries
// ("aaa N" and "bbb N"), through the configuration dialog's save and through reg import of a file
// that replaces the key, and fresh processes read the list meanwhile, a third of them as the
// configuration dialog loads it, a third as the add-in builds its menus at start-up (qzhost with
// the add-in, printing its menu) and a third as qzhost's reg export writes the key to a file.
// Each must see one whole list: 300 entries of one kind.
//
// On the hive file (both platforms), and on Windows on the registry itself (the real settings key
// of the build's Wine prefix, deleted at the end).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "TempDir.h"

namespace {

using Json = nlohmann::json;

constexpr int kEntries = 300;
constexpr int kReadsEach = 19;  // of each kind: 57 reads
constexpr int kAtOnce = 4;

struct Seen {
  int aaa = 0;
  int bbb = 0;
  std::string what;  // the reader and what it printed, for the failure message
  bool Whole() const { return (aaa == kEntries && bbb == 0) || (aaa == 0 && bbb == kEntries); }
};

class ConcurrentListsTest : public ::testing::TestWithParam<bool> {
 protected:
  // --registry FILE for the hive file, nothing for the registry itself.
  std::vector<std::string> Hive() const {
    if (!GetParam()) return {};
    return {"--registry", work_.Path("hive.db")};
  }
  std::vector<std::string> Args(std::vector<std::string> args) const {
    std::vector<std::string> all = Hive();
    all.insert(all.end(), args.begin(), args.end());
    return all;
  }
  testsupport::ProcessResult Run(const std::string& program, const std::vector<std::string>& args,
                                 const std::string& input = "") const {
    return testsupport::RunProcess(program, args, input, "", std::chrono::seconds(120));
  }
  // The list as the dialog loads it.
  Seen ReadList() const {
    const auto run = Run(QZ_LIST_PROGRAM, Args({"read"}));
    Seen seen;
    seen.what = "list read: " + run.out + run.err;
    std::istringstream(run.out.substr(run.out.find('=') + 1)) >> seen.aaa;
    const std::size_t b = run.out.find("bbb=");
    if (run.status != 0 || b == std::string::npos) return Seen{-1, -1, seen.what};
    std::istringstream(run.out.substr(b + 4)) >> seen.bbb;
    return seen;
  }
  // The directory menus that the add-in builds at start-up: the items of its own menu Mine.
  Seen ReadMenus() const {
    std::vector<std::string> args = Hive();
    args.push_back("--json");
    const auto run = Run(QZ_HOST_PATH, args, "menu Mine\n");
    Seen seen;
    seen.what = "menus: status " + std::to_string(run.status) + " " + run.err;
    std::istringstream lines(run.out);
    bool found = false;
    for (std::string line; std::getline(lines, line);) {
      const Json json = Json::parse(line, nullptr, false);
      if (json.is_discarded() || json.value("type", "") != "menu") continue;
      found = true;
      seen.aaa = seen.bbb = 0;
      for (const Json& item : json["items"]) {
        const std::string caption = item.value("caption", "");
        if (caption.starts_with("aaa ")) ++seen.aaa;
        if (caption.starts_with("bbb ")) ++seen.bbb;
      }
    }
    if (!found) return Seen{-1, -1, seen.what + run.out};
    return seen;
  }

  // The captions of the key as reg export writes them to a file.
  Seen ReadExport(std::size_t reader) const {
    const std::string file = work_.Path("export-" + std::to_string(reader) + ".reg");
    std::vector<std::string> args = Hive();
    for (const char* word : {"reg", "export", "Software\\Marhaven\\QZ Expert\\Delphi 4"})
      args.push_back(word);
    args.push_back(file);
    const auto run = Run(QZ_HOST_PATH, args);
    Seen seen;
    seen.what = "export: status " + std::to_string(run.status) + " " + run.out + run.err;
    std::ifstream in(file);
    if (run.status != 0 || !in) return Seen{-1, -1, seen.what};
    for (std::string line; std::getline(in, line);) {
      if (!line.starts_with("\"Caption")) continue;
      if (line.find("=\"aaa ") != std::string::npos) ++seen.aaa;
      if (line.find("=\"bbb ") != std::string::npos) ++seen.bbb;
    }
    return seen;
  }

  testsupport::TempDir work_{"qz-lists"};
};

TEST_P(ConcurrentListsTest, EveryReaderSeesOneWholeListWhileAnotherProcessSaves) {
  const std::string stop = work_.Path("stop");
  const std::string dir = work_.Path("dir");
  std::filesystem::create_directory(dir);
  // The pause between two saves. A writer that saves without one leaves a reader of the Windows
  // registry, whose reads cannot share a snapshot, no quiet moment for a whole read: the reader
  // retries when a save began while it read, and gives up after 50 tries. On the registry the
  // pause leaves it some, on a slow machine too, while every reader still overlaps saves; the
  // hive file's snapshots need none, and its faster readers see as many saves with a shorter one.
  const std::string pauseMs = GetParam() ? "100" : "500";
  testsupport::ChildProcess writer(QZ_LIST_PROGRAM, Args({"save", dir, stop, pauseMs}),
                                   work_.Path("writer-errors.txt"));
  // The first save is in before anybody reads.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!ReadList().Whole() && std::chrono::steady_clock::now() < deadline) {
  }

  std::vector<Seen> seen(3 * kReadsEach);
  for (std::size_t first = 0; first < seen.size(); first += kAtOnce) {
    std::vector<std::thread> readers;
    for (std::size_t i = first; i < first + kAtOnce && i < seen.size(); ++i) {
      readers.emplace_back([&, i] {
        seen[i] = i % 3 == 0 ? ReadList() : i % 3 == 1 ? ReadMenus() : ReadExport(i);
      });
    }
    for (std::thread& reader : readers) reader.join();
  }
  std::ofstream(stop).put('\n');
  std::string saves;
  while (writer.Read(saves, std::chrono::seconds(30)) ==
         testsupport::ChildProcess::ReadResult::kData) {
  }
  EXPECT_EQ(writer.Wait(std::chrono::seconds(60)), 0);

  int mixed = 0;
  int aaa = 0;
  for (const Seen& one : seen) {
    if (!one.Whole()) {
      ++mixed;
      ADD_FAILURE() << "aaa=" << one.aaa << " bbb=" << one.bbb << " (" << one.what << ")";
    }
    if (one.aaa == kEntries) ++aaa;
  }
  EXPECT_EQ(mixed, 0);
  // The writer went through both kinds of save, and readers saw both lists.
  EXPECT_GE(std::atoi(saves.c_str()), 4) << saves;
  EXPECT_GT(aaa, 0);
  EXPECT_LT(aaa, static_cast<int>(seen.size()));
  if (!GetParam()) Run(QZ_LIST_PROGRAM, {"clear"});
}

std::string HiveName(const ::testing::TestParamInfo<bool>& param) {
  return param.param ? "HiveFile" : "Registry";
}

#ifdef _WIN32
INSTANTIATE_TEST_SUITE_P(Hives, ConcurrentListsTest, ::testing::Values(false, true), HiveName);
#else
INSTANTIATE_TEST_SUITE_P(Hives, ConcurrentListsTest, ::testing::Values(true), HiveName);
#endif

}  // namespace
