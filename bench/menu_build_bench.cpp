// menu_build_bench: how long the host takes, end to end, to start, build one directory menu
// and release it, against find(1), bfs(1) and fd(1) on the same tree and against the floor (a
// bare listing without stat), with the scan's threads and with one thread, and how much heap one
// menu item costs at the build's peak and after it. At the end it prints the medians and every
// target with PASS or FAIL; the exit status is 0 when all passed.
//
// For every generated tree, in this order:
//   1. In-process: a qzhost::Ide with the real add-in and a hive of its own; the heap is counted
//      before, during (its peak) and after one Refresh that builds the menu from an entry
//      written into the hive, the process's threads are sampled while it builds, and the menu
//      is checked (item count, order, column breaks, no empty sub-directory).
//   2. End to end, repeated: `qzhost --registry HIVE </dev/null` with that hive (one entry),
//      the same with one scan thread (QZ_SCAN_THREADS=1), `find TREE -name '*.pas'`,
//      `bfs TREE -name '*.pas'`, `fdfind -u -g '*.pas' TREE`, the floor walk, the host's
//      start-up alone (a hive without entries) and the host writing its whole menu
//      (`qzhost --json` with the command `menu`), one after the other in each repetition, so
//      that each repetition is one side-by-side sample. The dump's cost is the difference
//      between the last run and the first, the build's own cost that between the first and
//      the start-up.
//
// Options: --keep-trees=DIR (make the trees there and keep them; trees made there by an
// earlier run are used again), --repetitions=N (default 5), --only=TEXT (only the trees whose
// label contains TEXT), --all (the series of doubling trees as well as the four judged ones).
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "GeneratedTrees.h"
#include "HeapCounter.h"
#include "HostSession.h"
#include "MenuCheck.h"
#include "Processes.h"
#include "Summary.h"

namespace qzbench {
namespace {

constexpr const char* kMenuCaption = "Bench Tree";
constexpr const char* kAllFileTypes = "1111";  // .DPR, .DPK, .PAS and sub-directories

// The four trees the targets are judged on, by default; with --all, the series of trees that
// double their files step by step around them.
const std::vector<TreeSeries>& JudgedSeries() {
  static const std::vector<TreeSeries> series = {
      {"flat", {{"flat_20000", 20000, 0}}},
      {"flat, large", {{"flat_1000000", 1000000, 0}}},
      {"nested, 50 files per directory", {{"nested_100000_in_2000", 100000, 2000}}},
      {"nested, 100 files per directory", {{"nested_1000000_in_10000", 1000000, 10000}}},
  };
  return series;
}

const std::vector<TreeSeries>& AllSeries() {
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

// The threads of this process now, from /proc/self/status; 0 when it cannot be read.
int ThreadsNow() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("Threads:", 0) == 0) return std::atoi(line.c_str() + 8);
  }
  return 0;
}

// Samples the process's threads every 200 microseconds from a thread of its own while it
// lives; most() is the largest count seen, the sampler itself left out.
class ThreadSampler {
 public:
  ThreadSampler()
      : sampler_([this] {
          while (!stop_.load()) {
            const int now = ThreadsNow() - 1;
            if (now > most_.load()) most_.store(now);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
          }
        }) {}
  ~ThreadSampler() { Stop(); }
  ThreadSampler(const ThreadSampler&) = delete;
  ThreadSampler& operator=(const ThreadSampler&) = delete;
  void Stop() {
    stop_.store(true);
    if (sampler_.joinable()) sampler_.join();
  }
  int most() const { return most_.load(); }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<int> most_{0};
  std::thread sampler_;
};

// Step 1: writes the entry into a new hive at hivePath, builds the menu in-process once, checks
// it and measures its heap and threads. Returns a fault, or "".
std::string BuildInProcess(const GeneratedTree& tree, const std::string& hivePath,
                           TreeFigures& figures) {
  HostSession session(hivePath, QZ_ADDIN_PATH);
  if (!session.Start()) return "the IDE did not start: " + session.errors();
  const std::size_t ownItems = session.ide().menu().CountAddInItems();
  session.WriteDirectoryMenu(tree.root, kMenuCaption, kAllFileTypes);
  const int threadsBefore = ThreadsNow();
  const std::size_t heapWithoutMenus = HeapInUse();
  const std::size_t heldBefore = HeapCounted();
  bool refreshed = false;
  {
    ThreadSampler sampler;
    ResetHeapPeak();
    refreshed = session.Refresh();
    sampler.Stop();
    // The sampler's own thread is left out; the one that builds is this one.
    figures.threads = std::max(1, sampler.most() - threadsBefore + 1);
  }
  if (!refreshed) return "Refresh failed: " + session.errors();
  const std::size_t peakCounted = HeapPeak();
  const std::size_t heapWithMenu = HeapInUse();
  figures.threadsLeft = ThreadsNow() - threadsBefore;
  if (std::string fault = CheckBuild(session, tree); !fault.empty()) return fault;
  figures.items = tree.files + tree.directories + 1;
  if (session.ide().menu().CountAddInItems() != ownItems + figures.items)
    return "the build added another number of items than the tree has";
  if (heapWithMenu <= heapWithoutMenus) return "malloc keeps no statistics here";
  const auto items = static_cast<double>(figures.items);
  figures.bytesPerItem = static_cast<double>(heapWithMenu - heapWithoutMenus) / items;
  figures.peakBytesPerItem = static_cast<double>(peakCounted - heldBefore) / items;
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
    const TimedRun single =
        RunTimed({QZ_HOST_PATH, "--registry", hivePath}, "/dev/null", {"QZ_SCAN_THREADS=1"});
    if (!single.fault.empty()) return "with one thread: " + single.fault;
    const TimedRun find = RunTimed({"find", tree.root, "-name", "*.pas"});
    if (!find.fault.empty()) return find.fault;
    const TimedRun bfs = RunTimed({"bfs", tree.root, "-name", "*.pas"});
    if (!bfs.fault.empty()) return bfs.fault;
    const TimedRun fd = RunTimed({"fdfind", "-u", "-g", "*.pas", tree.root});
    if (!fd.fault.empty()) return fd.fault;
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
    figures.singleMs.push_back(single.milliseconds);
    figures.findMs.push_back(find.milliseconds);
    figures.bfsMs.push_back(bfs.milliseconds);
    figures.fdMs.push_back(fd.milliseconds);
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
  bool all = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--keep-trees=", 0) == 0) {
      TreeFolder::KeepIn(arg.substr(13));
    } else if (arg.rfind("--repetitions=", 0) == 0) {
      repetitions = std::max(1, std::atoi(arg.c_str() + 14));
    } else if (arg.rfind("--only=", 0) == 0) {
      only = arg.substr(7);
    } else if (arg == "--all") {
      all = true;
    } else {
      std::cerr << "menu_build_bench: unknown option " << arg
                << "\nusage: menu_build_bench [--keep-trees=DIR] [--repetitions=N] "
                   "[--only=TEXT] [--all]\n";
      return 2;
    }
  }
  // The host's runs choose their own thread count, as a user's would.
  unsetenv("QZ_SCAN_THREADS");
  const std::vector<TreeSeries>& chosen = all ? AllSeries() : JudgedSeries();
  // The cores the runs may use: those of the benchmark's affinity, which its children inherit
  // (taskset -c 0,1 menu_build_bench measures a machine of two cores).
  cpu_set_t affinity;
  CPU_ZERO(&affinity);
  const unsigned machineCores = std::thread::hardware_concurrency();
  const unsigned cores = sched_getaffinity(0, sizeof affinity, &affinity) == 0
                             ? static_cast<unsigned>(CPU_COUNT(&affinity))
                             : machineCores;
  std::cout << "machine: " << machineCores << " cores, " << CpuModel() << "; this run may use "
            << cores << "\nload average at start: " << FirstLine("/proc/loadavg") << "\n";

  std::vector<TreeFigures> trees;
  for (const TreeSeries& series : chosen) {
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
        std::printf(
            "  host %.1f ms, one thread %.1f ms, find %.1f ms, bfs %.1f ms, fd %.1f ms, floor "
            "%.1f ms (medians of %d); %d threads\n",
            Median(figures.hostMs), Median(figures.singleMs), Median(figures.findMs),
            Median(figures.bfsMs), Median(figures.fdMs), Median(figures.floorMs), repetitions,
            figures.threads);
      } else {
        std::cout << "  FAILED: " << figures.fault << "\n";
      }
      std::cout.flush();
      trees.push_back(std::move(figures));
    }
  }
  const bool passed = PrintSummary(chosen, trees, cores, std::cout);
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
