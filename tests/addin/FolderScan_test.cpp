// The folders of a scan made ready ahead of it: what a folder lists, the tasks of its
// sub-directories, folders the scan never takes, and the pool's threads, which end with it.
#include "FolderScan.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "TempTree.h"
#include "classlib/SysUtils.h"

namespace {

constexpr qz::TFileTypes kAllTypes{true, true, true, true};

// The threads of this process; -1 where the system does not tell.
int ThreadsNow() {
#ifdef __linux__
  int threads = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
    ++threads;
  return threads;
#else
  return -1;
#endif
}

std::vector<std::string> Names(const qz::PreparedFolder& folder) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < folder.count; ++i) names.emplace_back(folder.Name(i));
  return names;
}

TEST(PreparedFolder, ListsTheMenusEntriesWithTheirKindsAndRanksThem) {
  testtree::TempTree tree;
  tree.File("f/Unit1.PAS");
  tree.File("f/notes.txt");
  tree.File("f/App.dpr");
  tree.Dir("f/Sub");
  const std::unique_ptr<qz::PreparedFolder> folder =
      qz::PreparedFolder::Make(tree.Path("f") + classlib::PathDelim, kAllTypes);
  ASSERT_EQ(folder->count, 3u) << "notes.txt is no listed kind";
  std::vector<int> kinds;
  for (std::size_t i = 0; i < folder->count; ++i) {
    kinds.push_back(folder->At(i).kind);
    const std::string name(folder->Name(i));
    EXPECT_EQ(kinds.back(), name == "Sub"         ? qz::ikDirectory
                            : name == "App.dpr"   ? qz::ikProject
                            : name == "Unit1.PAS" ? qz::ikUnit
                                                  : -1)
        << name;
  }
  EXPECT_EQ(folder->order.Listed(), 3);
  const std::unique_ptr<qz::PreparedFolder> noSubDirs =
      qz::PreparedFolder::Make(tree.Path("f") + classlib::PathDelim, {true, true, true, false});
  EXPECT_EQ(noSubDirs->count, 2u);
  const std::unique_ptr<qz::PreparedFolder> missing =
      qz::PreparedFolder::Make(tree.Path("none") + classlib::PathDelim, kAllTypes);
  EXPECT_EQ(missing->count, 0u);
}

// Only some sub-directories are taken; the rest, read ahead or not, are dropped with what lies
// below them, and no thread of the pool outlives it.
TEST(FolderPrefetch, DropsWhatTheScanDoesNotTakeAndLeavesNoThreadRunning) {
  testtree::TempTree tree;
  for (int d = 0; d < 40; ++d) {
    const std::string dir = "root/d" + std::to_string(d);
    for (int f = 0; f < 20; ++f) tree.File(dir + "/u" + std::to_string(f) + ".pas");
    tree.File(dir + "/deeper/x.pas");
  }
  tree.File("root/top.pas");
  const int threadsBefore = ThreadsNow();
  {
    qz::FolderPrefetch prefetch(3, kAllTypes);
    qz::FolderPrefetch::Task* root = prefetch.Root(tree.Path("root") + classlib::PathDelim);
    const std::unique_ptr<qz::PreparedFolder> folder = prefetch.Take(root);
    ASSERT_EQ(folder->count, 41u);
    if (threadsBefore > 0) {
      EXPECT_EQ(ThreadsNow(), threadsBefore + 3);
    }
    EXPECT_THROW(prefetch.Take(root), std::logic_error);
    std::size_t taken = 0;
    for (std::size_t entry = 0; entry < folder->count; ++entry) {
      qz::FolderPrefetch::Task* sub = prefetch.Sub(root, entry);
      EXPECT_EQ(sub == nullptr, folder->Name(entry) == "top.pas");
      if (sub == nullptr || entry % 3 != 0) continue;
      const std::unique_ptr<qz::PreparedFolder> below = prefetch.Take(sub);
      EXPECT_EQ(below->count, 21u) << below->path;
      EXPECT_EQ(below->path, tree.Path("root") + classlib::PathDelim +
                                 std::string(folder->Name(entry)) + classlib::PathDelim);
      prefetch.Done(sub);  // its "deeper" is never taken
      ++taken;
    }
    EXPECT_GT(taken, 10u);
    prefetch.Done(root);
  }
  if (threadsBefore > 0) {
    EXPECT_EQ(ThreadsNow(), threadsBefore);
  }
}

// Without threads every folder is read on the scan's own thread, when it is taken.
TEST(FolderPrefetch, WithoutThreadsReadsEachFolderWhenTaken) {
  testtree::TempTree tree;
  tree.File("r/a/x.pas");
  const int threadsBefore = ThreadsNow();
  qz::FolderPrefetch prefetch(0, kAllTypes);
  qz::FolderPrefetch::Task* root = prefetch.Root(tree.Path("r") + classlib::PathDelim);
  const std::unique_ptr<qz::PreparedFolder> folder = prefetch.Take(root);
  ASSERT_EQ(Names(*folder), std::vector<std::string>{"a"});
  tree.File("r/a/y.pas");  // made after the parent was listed: still seen
  const std::unique_ptr<qz::PreparedFolder> sub = prefetch.Take(prefetch.Sub(root, 0));
  EXPECT_EQ(sub->count, 2u);
  EXPECT_EQ(ThreadsNow(), threadsBefore);
}

void SetScanThreads(const char* threads) {
#ifdef _WIN32
  _putenv_s("QZ_SCAN_THREADS", threads != nullptr ? threads : "");
#else
  if (threads != nullptr)
    setenv("QZ_SCAN_THREADS", threads, 1);
  else
    unsetenv("QZ_SCAN_THREADS");
#endif
}

TEST(FolderPrefetch, ThreadsComeFromTheMachineOrTheEnvironment) {
  SetScanThreads(nullptr);
  const unsigned machine = qz::FolderPrefetch::DefaultThreads();
  EXPECT_GE(machine, 1u);
  EXPECT_LE(machine, 3u);
  struct Case {
    const char* value;
    unsigned threads;
  };
  const Case cases[] = {{"1", 1},         {"7", 7},        {"1000", 64}, {"0", machine},
                        {"two", machine}, {"3x", machine}, {"", machine}};
  for (const Case& c : cases) {
    SetScanThreads(c.value);
    EXPECT_EQ(qz::FolderPrefetch::DefaultThreads(), c.threads) << '"' << c.value << '"';
  }
  SetScanThreads(nullptr);
}

}  // namespace
