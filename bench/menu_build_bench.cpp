// menu_build_bench: how long the host takes, end to end, to start, build one directory menu
// and release it, against find(1) on the same tree and against the floor (a bare listing
// without stat), and how much heap one menu item costs. At the end it prints the medians and
// every target with PASS or FAIL; the exit status is 0 when all passed.
//
// For every generated tree, in this order:
//   1. In-process: a qzhost::Ide with the real add-in and a hive of its own; the heap is read
//      before and after one Refresh that builds the menu from an entry written into the hive,
//      and the menu is checked (item count, order, column breaks, no empty sub-directory).
//   2. End to end, repeated: `qzhost --registry HIVE </dev/null` with that hive (one entry),
//      then `find TREE -name '*.pas'`, then the floor walk, then the host's start-up alone
//      (a hive without entries) and the host writing its whole menu (`qzhost --json` with the
//      command `menu`), one after the other in each repetition, so that each repetition is one
//      side-by-side sample. The dump's cost is the difference between the last run and the
//      first, the build's own cost that between the first and the start-up.
//
// Options: --keep-trees=DIR (make the trees there and keep them; trees made there by an
// earlier run are used again), --repetitions=N (default 5), --only=TEXT (only the trees whose
// label contains TEXT).
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "GeneratedTrees.h"
#include "HostSession.h"
#include "MenuCheck.h"
#include "Processes.h"
#include "Summary.h"

namespace qzbench {
namespace {

constexpr const char* kMenuCaption = "Bench Tree";
constexpr const char* kAllFileTypes = "1111";  // .DPR, .DPK, .PAS and sub-directories

const std::vector<TreeSeries>& Series() {
  static const std::vector<TreeSeries> series = {
      {"flat", {{"flat_20000", 20000, 0}, {"flat_40000", 40000, 0}}},
      {"flat, large",
       {{"flat_250000", 250000, 0}, {"flat_500000", 500000, 0}, {"flat_1000000", 1000000, 0}}},
      {"nested, 50 files per directory",
       {{"nested_100000_in_2000", 100000, 2000}, {"nested_200000_in_4000", 200000, 4000}}},
      {"nested, 100 files per directory",
       {{"nested_250000_in_2500", 250000, 2500},
        {"nested_500000_in_5000", 500000, 5000},
        {"nested_1000000_in_10000", 1000000, 10000}}},
  };
  return series;
}

bool Judged(const std::string& label) {
  for (const char* judged :
       {"flat_20000", "nested_100000_in_2000", "nested_1000000_in_10000", "flat_1000000"}) {
    if (label == judged) return true;
  }
  return false;
}

// The built menu checked against the tree: "" when it is whole and well formed.
std::string CheckBuild(HostSession& session, const GeneratedTree& tree) {
  const qzhost::MenuNode* root = session.DirectoryMenu(kMenuCaption);
  if (root == nullptr)
    return "the File menu has no directory menu \"" + std::string(kMenuCaption) + "\"";
  const MenuCheck check = CheckDirectoryMenu(*root);
  if (!check.fault.empty()) return "the menu is malformed at " + check.fault;
  if (check.fileItems != tree.files || check.directoryItems != tree.directories) {
    return "the menu lists " + std::to_string(check.fileItems) + " files and " +
           std::to_string(check.directoryItems) + " directories; the tree holds " +
           std::to_string(tree.files) + " and " + std::to_string(tree.directories);
  }
  return "";
}

// Step 1: writes the entry into a new hive at hivePath, builds the menu in-process once, checks
// it and measures its heap. Returns a fault, or "".
std::string BuildInProcess(const GeneratedTree& tree, const std::string& hivePath,
                           TreeFigures& figures) {
  HostSession session(hivePath, QZ_ADDIN_PATH);
  if (!session.Start()) return "the IDE did not start: " + session.errors();
  const std::size_t ownItems = session.ide().menu().CountAddInItems();
  const std::size_t heapWithoutMenus = HeapInUse();
  session.WriteDirectoryMenu(tree.root, kMenuCaption, kAllFileTypes);
  if (!session.Refresh()) return "Refresh failed: " + session.errors();
  const std::size_t heapWithMenu = HeapInUse();
  if (std::string fault = CheckBuild(session, tree); !fault.empty()) return fault;
  figures.items = tree.files + tree.directories + 1;
  if (session.ide().menu().CountAddInItems() != ownItems + figures.items)
    return "the build added another number of items than the tree has";
  if (heapWithMenu <= heapWithoutMenus) return "malloc keeps no statistics here";
  figures.bytesPerItem =
      static_cast<double>(heapWithMenu - heapWithoutMenus) / static_cast<double>(figures.items);
  return "";
}

// The files the end-to-end runs share: a hive without entries and the command that dumps the
// menu. Made once, in the tree folder.
struct SharedInputs {
  std::string emptyHive;
  std::string menuCommand;
};

bool inputsMade = false;

const SharedInputs& Inputs() {
  static const SharedInputs inputs = [] {
    inputsMade = true;
    SharedInputs made;
    const std::string base = TreeFolder::Instance().path() + "/" + std::to_string(getpid());
    made.emptyHive = base + "-empty.db";
    made.menuCommand = base + "-menu.txt";
    std::ofstream(made.menuCommand) << "menu\n";
    // The first start creates the hive; later starts find it.
    RunTimed({QZ_HOST_PATH, "--registry", made.emptyHive});
    return made;
  }();
  return inputs;
}

void RemoveHive(const std::string& path) {
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::remove((path + suffix).c_str());
}

// Step 2: the end-to-end repetitions. Returns a fault, or "".
std::string RunSideBySide(const GeneratedTree& tree, const std::string& hivePath, int repetitions,
                          TreeFigures& figures) {
  const long expectedEntries = static_cast<long>(tree.files + tree.directories);
  const SharedInputs& inputs = Inputs();
  for (int r = 0; r < repetitions; ++r) {
    const TimedRun host = RunTimed({QZ_HOST_PATH, "--registry", hivePath});
    if (!host.fault.empty()) return host.fault;
    const TimedRun find = RunTimed({"find", tree.root, "-name", "*.pas"});
    if (!find.fault.empty()) return find.fault;
    const double start = NowMilliseconds();
    const long entries = FloorWalk(tree.root);
    const double floor = NowMilliseconds() - start;
    if (entries != expectedEntries)
      return "the floor walk met " + std::to_string(entries) + " entries";
    const TimedRun startUp = RunTimed({QZ_HOST_PATH, "--registry", inputs.emptyHive});
    if (!startUp.fault.empty()) return "start-up alone: " + startUp.fault;
    const TimedRun dump =
        RunTimed({QZ_HOST_PATH, "--json", "--registry", hivePath}, inputs.menuCommand);
    if (!dump.fault.empty()) return "menu --json: " + dump.fault;
    figures.startUpMs.push_back(startUp.milliseconds);
    figures.dumpHostMs.push_back(dump.milliseconds);
    figures.dumpPeakMb = std::max(figures.dumpPeakMb, dump.peakMegabytes);
    figures.hostMs.push_back(host.milliseconds);
    figures.findMs.push_back(find.milliseconds);
    figures.floorMs.push_back(floor);
    figures.hostPeakMb = std::max(figures.hostPeakMb, host.peakMegabytes);
  }
  return "";
}

std::string FirstLine(const char* path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

std::string CpuModel() {
  std::ifstream in("/proc/cpuinfo");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
  }
  return "unknown";
}

int Run(int argc, char** argv) {
  int repetitions = 5;
  std::string only;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--keep-trees=", 0) == 0) {
      TreeFolder::KeepIn(arg.substr(13));
    } else if (arg.rfind("--repetitions=", 0) == 0) {
      repetitions = std::max(1, std::atoi(arg.c_str() + 14));
    } else if (arg.rfind("--only=", 0) == 0) {
      only = arg.substr(7);
    } else {
      std::cerr << "menu_build_bench: unknown option " << arg
                << "\nusage: menu_build_bench [--keep-trees=DIR] [--repetitions=N] "
                   "[--only=TEXT]\n";
      return 2;
    }
  }
  std::cout << "machine: " << std::thread::hardware_concurrency() << " cores, " << CpuModel()
            << "\nload average at start: " << FirstLine("/proc/loadavg") << "\n";

  std::vector<TreeFigures> trees;
  for (const TreeSeries& series : Series()) {
    for (const TreeShape& shape : series.shapes) {
      if (!only.empty() && shape.label.find(only) == std::string::npos) continue;
      TreeFigures figures;
      figures.shape = shape;
      figures.judged = Judged(shape.label);
      try {
        const double start = NowMilliseconds();
        const GeneratedTree& tree = TreeFolder::Instance().Tree(shape);
        std::cout << shape.label << ": tree ready after " << (NowMilliseconds() - start) / 1000
                  << " s" << std::endl;
        const std::string hive = TreeFolder::Instance().path() + "/hive-" + shape.label + "-" +
                                 std::to_string(getpid()) + ".db";
        RemoveHive(hive);
        figures.fault = BuildInProcess(tree, hive, figures);
        if (figures.fault.empty()) figures.fault = RunSideBySide(tree, hive, repetitions, figures);
        RemoveHive(hive);
      } catch (const std::exception& error) {
        figures.fault = error.what();
      }
      if (figures.fault.empty()) {
        std::printf("  host %.1f ms, find %.1f ms, floor %.1f ms (medians of %d)\n",
                    Median(figures.hostMs), Median(figures.findMs), Median(figures.floorMs),
                    repetitions);
      } else {
        std::cout << "  FAILED: " << figures.fault << "\n";
      }
      std::cout.flush();
      trees.push_back(std::move(figures));
    }
  }
  const bool passed = PrintSummary(Series(), trees, std::cout);
  if (inputsMade) {
    RemoveHive(Inputs().emptyHive);
    std::remove(Inputs().menuCommand.c_str());
  }
  std::cout << "load average at end: " << FirstLine("/proc/loadavg") << "\n";
  return passed ? 0 : 1;
}

}  // namespace
}  // namespace qzbench

int main(int argc, char** argv) {
  qzbench::StartRunner();  // first, while this process is still small
  try {
    return qzbench::Run(argc, argv);
  } catch (const std::exception& error) {
    std::cerr << "menu_build_bench: " << error.what() << "\n";
    return 1;
  }
}
