// The directory menu's sequence of menu-changing host calls (each insertion with its index and
// arguments, each flag change, each release of an inserted item, in order) compared with that
// of a reference builder written the plain way, which finds every insert position by a forward
// scan over the live submenu. Both run against a recording fake host on the same random trees.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "DirItemU.h"
#include "FakeHost.h"
#include "InProcessFixture.h"
#include "classlib/SysUtils.h"

namespace {

using Strings = std::vector<std::string>;
constexpr ide::TIMenuFlags kEnabledVisible = ide::mfEnabled | ide::mfVisible;

// The reference builder, step by step: root below "FileClosedFilesItem", the search of each
// directory in the order it returns entries, a forward scan of the live submenu for each
// insertion, pruning of empty sub-directories, column breaks; released latest first.
class ForwardScanMenu {
 public:
  ForwardScanMenu(const std::string& dir, const std::string& caption, qz::TFileTypes types)
      : types_(types) {
    ide::Ref<ide::TIMainMenuIntf> mainMenu = ide::ToolServices->GetMainMenu();
    ide::Ref<ide::TIMenuItemIntf> file = mainMenu->FindMenuItem("FileMenu");
    ide::Ref<ide::TIMenuItemIntf> anchor = mainMenu->FindMenuItem("FileClosedFilesItem");
    root_ = file->InsertItem(anchor->GetIndex() + 1, caption, "", dir, 0, 0, 0, kEnabledVisible,
                             nullptr);
    root_->SetCaption(caption);
    Scan(dir, *root_);
    if (root_->GetItemCount() == 0) root_->SetFlags(kEnabledVisible, ide::mfVisible);
  }
  ~ForwardScanMenu() {
    while (!items_.empty()) {
      items_.back().Free();
      items_.pop_back();
    }
    root_.Free();
  }

 private:
  void Scan(std::string dir, ide::TIMenuItemIntf& parent) {
    if (dir.back() != classlib::PathDelim) dir += classlib::PathDelim;
    classlib::TSearchRec rec;
    if (classlib::FindFirst(dir + "*.*", 17, rec) == 0) {
      do {
        if ((rec.Attr & classlib::faDirectory) != 0) {
          if (!types_.ShowSubDirs || rec.Name == "." || rec.Name == "..") continue;
          ide::TIMenuItemIntf* item = Add(parent, rec.Name, dir + rec.Name, qz::ikDirectory);
          if (item == nullptr) continue;
          Scan(dir + rec.Name, *item);
          if (item->GetItemCount() == 0) {
            for (auto it = items_.end(); it != items_.begin();) {
              if ((--it)->get() == item) {
                it->Free();
                items_.erase(it);
                break;
              }
            }
          }
        } else if (const int kind = Kind(rec.Name); kind != 0) {
          Add(parent, rec.Name, dir + rec.Name, kind);
        }
      } while (classlib::FindNext(rec) == 0);
    }
    classlib::FindClose(rec);
    for (int position = 20; parent.GetItemCount() > position; position += 20) {
      if (ide::Ref<ide::TIMenuItemIntf> item = parent.GetItem(position))
        item->SetFlags(ide::mfBarBreak, ide::mfBarBreak);
    }
  }

  int Kind(const std::string& name) const {
    const std::string extension = classlib::UpperCase(classlib::ExtractFileExt(name));
    if (types_.ShowDpr && extension == ".DPR") return qz::ikProject;
    if (types_.ShowDpk && extension == ".DPK") return qz::ikPackage;
    if (types_.ShowPas && extension == ".PAS") return qz::ikUnit;
    return 0;
  }

  ide::TIMenuItemIntf* Add(ide::TIMenuItemIntf& parent, const std::string& name,
                           const std::string& path, int kind) {
    const std::string caption = qz::TDirectoryMenuItems::MakeCaption(name, kind);
    int index = -1;
    const int count = parent.GetItemCount();
    for (int i = 0; i < count && index < 0; ++i) {
      ide::Ref<ide::TIMenuItemIntf> existing = parent.GetItem(i);
      if (!existing) continue;
      const bool existingIsFile = existing->GetContext() != 0;
      const bool less = classlib::CompareText(caption, existing->GetCaption()) < 0;
      if (kind == qz::ikDirectory ? (existingIsFile || less) : (existingIsFile && less)) index = i;
    }
    ide::TIMenuClickEvent onClick;
    if (kind != qz::ikDirectory) onClick = [](ide::TIMenuItemIntf*) {};
    ide::Ref<ide::TIMenuItemIntf> item = parent.InsertItem(index, caption, "", path, 0, kind, 0,
                                                           kEnabledVisible, std::move(onClick));
    if (!item) return nullptr;
    items_.push_back(std::move(item));
    return items_.back().get();
  }

  qz::TFileTypes types_;
  ide::Ref<ide::TIMenuItemIntf> root_;
  std::vector<ide::Ref<ide::TIMenuItemIntf>> items_;
};

// A random tree: few letters in both cases, so that equal captions are common (a.pas, A.PAS
// and a.dpk.pas...), every kind of file and names that are not listed, sub-directories that
// are empty or hold only unlisted files, directories named like units, and submenus long
// enough for two and three columns.
void MakeRandomTree(const testtree::TempTree& tree, const std::string& dir, int depth,
                    std::mt19937& random) {
  static const char* const kStems[] = {"a", "A", "b", "B", "_", "1", "z", "ab", "Ab", "a.dpk"};
  static const char* const kExtensions[] = {".pas", ".PAS", ".Pas",     ".dpr", ".DPK",
                                            ".dpk", ".txt", ".pas.bak", ""};
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  tree.Dir(dir);
  const int entries =
      depth == 0 ? 70 : std::vector<int>{0, 2, 5, 12, 45}[static_cast<std::size_t>(pick(5))];
  for (int i = 0; i < entries; ++i) {
    std::string name = kStems[pick(10)];
    if (pick(3) == 0) name += kStems[pick(10)];
    const int what = pick(10);
    if (what < 2 && depth < 3 && (depth == 0 || pick(3) == 0)) {
      if (pick(4) == 0) name += ".pas";  // a directory named like a unit
      const std::string sub = dir + "/" + name;
      if (!std::filesystem::exists(tree.Path(sub))) MakeRandomTree(tree, sub, depth + 1, random);
    } else if (what == 2) {
      tree.File(dir + "/." + name + ".pas");  // hidden
    } else {
      const std::string file = dir + "/" + name + kExtensions[pick(9)];
      if (!std::filesystem::exists(tree.Path(file))) tree.File(file);
    }
  }
}

class MenuCallsTest : public inprocess::FakeHostFixture {
 protected:
  // The calls of one build and release, on a fresh fake host.
  template <class Build>
  Strings Record(const Build& build, bool withholdSome) {
    fake::FakeHost recorder;
    if (withholdSome) {
      recorder.withholdItem = [](const fake::FakeNode&, int index) { return index % 7 == 3; };
    }
    recorder.recordCalls = true;
    ide::ToolServices = recorder.Services();
    build();
    ide::ToolServices = host.Services();
    return recorder.calls;
  }
};

// The scan's thread count for as long as it lives (QZ_SCAN_THREADS).
class ScanThreads {
 public:
  explicit ScanThreads(const char* threads) { Set(threads); }
  ~ScanThreads() { Set(nullptr); }
  ScanThreads(const ScanThreads&) = delete;
  ScanThreads& operator=(const ScanThreads&) = delete;

 private:
  static void Set(const char* threads) {
#ifdef _WIN32
    _putenv_s("QZ_SCAN_THREADS", threads != nullptr ? threads : "");
#else
    if (threads != nullptr)
      setenv("QZ_SCAN_THREADS", threads, 1);
    else
      unsetenv("QZ_SCAN_THREADS");
#endif
  }
};

// With the folders read ahead on threads or all on the scan's own, the calls are the same.
TEST_F(MenuCallsTest, SameCallsAsTheForwardScanOnRandomTrees) {
  const qz::TFileTypes typeSets[] = {
      {true, true, true, true}, {true, false, true, true}, {true, true, true, false}};
  for (unsigned seed = 1; seed <= 12; ++seed) {
    std::mt19937 random(seed);
    const std::string relative = "src" + std::to_string(seed);
    MakeRandomTree(tree, relative, 0, random);
    const std::string dir = tree.Path(relative);
    const qz::TFileTypes& types = typeSets[seed % 3];
    for (bool withholdSome : {false, true}) {
      const Strings expected =
          Record([&] { ForwardScanMenu reference(dir, "Src", types); }, withholdSome);
      ASSERT_GT(expected.size(), 2u);
      for (const char* threads : {"1", "4"}) {
        ScanThreads scanThreads(threads);
        const Strings actual =
            Record([&] { qz::TDirectoryMenuItems items(dir, "Src", types); }, withholdSome);
        ASSERT_EQ(actual.size(), expected.size())
            << "seed " << seed << " withheld " << withholdSome << " threads " << threads;
        for (std::size_t i = 0; i < expected.size(); ++i) {
          ASSERT_EQ(actual[i], expected[i]) << "call " << i << ", seed " << seed << ", withheld "
                                            << withholdSome << ", threads " << threads;
        }
      }
    }
  }
}

}  // namespace
