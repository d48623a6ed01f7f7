// menu_build_bench: how long the add-in takes to build its directory menu inside the real
// host, against a bare walk of the same tree with the same file search and against find(1),
// and how much heap a menu item costs. After the runs it prints the ratios the project cares
// about, each with PASS or FAIL.
//
// For every generated tree, in this order:
//   BM_MenuBuild  an in-process qzhost::Ide with the real add-in and a hive of its own; one
//                 iteration clicks Refresh, which frees the directory menu and builds it
//                 again from scratch. The first build is checked (item count, order, column
//                 breaks) before anything is timed, and the last one after.
//   BM_BareWalk   the recursive walk with classlib::FindFirst("*.*", 17) / FindNext /
//                 FindClose, nothing else.
//   BM_Find       find TREE -name '*.pas' as a child process, its output to /dev/null.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <benchmark/benchmark.h>

#include <cerrno>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "GeneratedTrees.h"
#include "HostSession.h"
#include "MenuCheck.h"
#include "Summary.h"
#include "classlib/SysUtils.h"

extern char** environ;

namespace qzbench {
namespace {

constexpr const char* kMenuCaption = "Bench Tree";
constexpr const char* kAllFileTypes = "1111";  // .DPR, .DPK, .PAS and sub-directories
// Each benchmark runs this many times (a build starts a new IDE each time) and is judged by
// its median, so that a burst of load elsewhere on the machine does not decide a ratio.
constexpr int kRepetitions = 5;

const std::vector<TreeSeries>& Series() {
  static const std::vector<TreeSeries> series = {
      {"flat (one directory)",
       {{"flat_10000", 10000, 0}, {"flat_20000", 20000, 0}, {"flat_40000", 40000, 0}},
       1},
      {"nested (50 files per directory, fan-out 10)",
       {{"nested_50000_in_1000", 50000, 1000},
        {"nested_100000_in_2000", 100000, 2000},
        {"nested_200000_in_4000", 200000, 4000}},
       1},
  };
  return series;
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

// The process's CPU time in user space (the menu work) and in the kernel (the file search),
// reported per iteration, to show where a build's time goes.
struct CpuTimes {
  double userMs = 0;
  double systemMs = 0;

  static CpuTimes Now() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto ms = [](const timeval& t) {
      return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    return {ms(usage.ru_utime), ms(usage.ru_stime)};
  }
  CpuTimes Since(const CpuTimes& start) const {
    return {userMs - start.userMs, systemMs - start.systemMs};
  }
  void Report(benchmark::State& state) const {
    state.counters["user_ms"] = benchmark::Counter(userMs, benchmark::Counter::kAvgIterations);
    state.counters["sys_ms"] = benchmark::Counter(systemMs, benchmark::Counter::kAvgIterations);
  }
};

void Fail(benchmark::State& state, const std::string& message) {
  state.SkipWithError(message.c_str());
}

void MenuBuild(benchmark::State& state, const TreeShape& shape) {
  try {
    const GeneratedTree& tree = TreeFolder::Instance().Tree(shape);
    // A fresh hive for every session: a hive that already holds the entry would have the
    // menu built at start-up, before the heap without menus is measured.
    static int sessions = 0;
    HostSession session(TreeFolder::Instance().path() + "/hive-" + shape.label + "-" +
                            std::to_string(++sessions) + ".db",
                        QZ_ADDIN_PATH);
    if (!session.Start()) return Fail(state, "the IDE did not start: " + session.errors());
    const std::size_t ownItems = session.ide().menu().CountAddInItems();

    // The heap of the started IDE without directory menus, then with the one built from the
    // entry written now.
    const std::size_t heapWithoutMenus = HeapInUse();
    session.WriteDirectoryMenu(tree.root, kMenuCaption, kAllFileTypes);
    if (!session.Refresh()) return Fail(state, "Refresh failed: " + session.errors());
    const std::size_t heapWithMenu = HeapInUse();
    if (std::string fault = CheckBuild(session, tree); !fault.empty()) return Fail(state, fault);
    // The items of the menu, its root included.
    const std::size_t items = tree.files + tree.directories + 1;
    if (session.ide().menu().CountAddInItems() != ownItems + items) {
      return Fail(state, "the build added " +
                             std::to_string(session.ide().menu().CountAddInItems() - ownItems) +
                             " items to the menus, not " + std::to_string(items));
    }

    const CpuTimes before = CpuTimes::Now();
    for (auto _ : state) {
      if (!session.Refresh()) {
        Fail(state, "Refresh failed: " + session.errors());
        break;
      }
    }
    if (state.error_occurred()) return;
    CpuTimes::Now().Since(before).Report(state);
    if (std::string fault = CheckBuild(session, tree); !fault.empty()) return Fail(state, fault);

    state.counters["items"] = static_cast<double>(items);
    state.counters["items_per_s"] = benchmark::Counter(
        static_cast<double>(items), benchmark::Counter::kIsIterationInvariantRate);
    // Under a sanitizer malloc is replaced and mallinfo2 reports nothing: then there is no
    // memory figure rather than a figure of zero.
    if (heapWithMenu > heapWithoutMenus) {
      state.counters["bytes_per_item"] =
          static_cast<double>(heapWithMenu - heapWithoutMenus) / static_cast<double>(items);
    } else {
      state.SetLabel("no heap figure: malloc's statistics are not available");
    }
  } catch (const std::exception& error) {
    Fail(state, error.what());
  }
}

// Every entry below dir except "." and "..", at every depth.
std::size_t Walk(const std::string& dir) {
  std::size_t entries = 0;
  classlib::TSearchRec rec;
  if (classlib::FindFirst(dir + "/*.*", classlib::faReadOnly | classlib::faDirectory, rec) == 0) {
    do {
      if ((rec.Attr & classlib::faDirectory) != 0) {
        if (rec.Name == "." || rec.Name == "..") continue;
        entries += 1 + Walk(dir + "/" + rec.Name);
      } else {
        ++entries;
      }
    } while (classlib::FindNext(rec) == 0);
  }
  classlib::FindClose(rec);
  return entries;
}

void BareWalk(benchmark::State& state, const TreeShape& shape) {
  try {
    const GeneratedTree& tree = TreeFolder::Instance().Tree(shape);
    const std::size_t expected = tree.files + tree.directories;
    const CpuTimes before = CpuTimes::Now();
    for (auto _ : state) {
      const std::size_t entries = Walk(tree.root);
      if (entries != expected) {
        Fail(state, "the walk met " + std::to_string(entries) + " entries, not " +
                        std::to_string(expected));
        break;
      }
    }
    CpuTimes::Now().Since(before).Report(state);
    state.counters["entries"] = static_cast<double>(expected);
  } catch (const std::exception& error) {
    Fail(state, error.what());
  }
}

// The file actions of one spawn; destroyed with the object.
class SpawnActions {
 public:
  SpawnActions() { posix_spawn_file_actions_init(&actions_); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

// Runs find ROOT -name '*.pas' with its output to /dev/null; "" when it succeeded.
std::string RunFind(const std::string& root) {
  SpawnActions actions;
  posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  std::string program = "find";
  std::string name = "-name";
  std::string pattern = "*.pas";
  std::string directory = root;
  char* argv[] = {program.data(), directory.data(), name.data(), pattern.data(), nullptr};
  pid_t pid = 0;
  if (const int error = posix_spawnp(&pid, "find", actions.get(), nullptr, argv, environ);
      error != 0) {
    return "cannot run find: error " + std::to_string(error);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return "cannot wait for find";
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "find failed";
  return "";
}

void Find(benchmark::State& state, const TreeShape& shape) {
  try {
    const GeneratedTree& tree = TreeFolder::Instance().Tree(shape);
    for (auto _ : state) {
      if (std::string fault = RunFind(tree.root); !fault.empty()) {
        Fail(state, fault);
        break;
      }
    }
  } catch (const std::exception& error) {
    Fail(state, error.what());
  }
}

void RegisterAll() {
  for (const TreeSeries& series : Series()) {
    for (const TreeShape& shape : series.shapes) {
      benchmark::RegisterBenchmark(("BM_MenuBuild/" + shape.label).c_str(), MenuBuild, shape)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime()
          ->Iterations(3)
          ->Repetitions(kRepetitions)
          ->DisplayAggregatesOnly(true);
      benchmark::RegisterBenchmark(("BM_BareWalk/" + shape.label).c_str(), BareWalk, shape)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime()
          ->Iterations(5)
          ->Repetitions(kRepetitions)
          ->DisplayAggregatesOnly(true);
      benchmark::RegisterBenchmark(("BM_Find/" + shape.label).c_str(), Find, shape)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime()
          ->Iterations(5)
          ->Repetitions(kRepetitions)
          ->DisplayAggregatesOnly(true);
    }
  }
}

}  // namespace
}  // namespace qzbench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  qzbench::RegisterAll();
  qzbench::CapturingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const bool passed = qzbench::PrintSummary(reporter, qzbench::Series(), std::cout);
  benchmark::Shutdown();
  return passed && !reporter.anyError() ? 0 : 1;
}
