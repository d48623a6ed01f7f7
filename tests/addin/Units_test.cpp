// The add-in's text rules and its sorted insertion, in-process.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "DirItemU.h"
#include "FakeHost.h"
#include "QZConsts.h"
#include "settings/SettingsKey.h"

namespace {

using qz::TDirectoryMenuItems;

TEST(MakeCaption, FollowsTheCaptionRule) {
  struct Case {
    const char* name;
    int kind;
    const char* caption;
  };
  const Case cases[] = {
      {"FOO.PAS", qz::ikUnit, "foo"},
      {"My.Unit.pas", qz::ikUnit, "my.unit"},
      {".pas", qz::ikUnit, ""},
      {"MYPROJ.DPR", qz::ikProject, "Myproj.dpr"},
      {"MyPackage.DPK", qz::ikPackage, "Mypackage.dpk"},
      {"MyComponents", qz::ikDirectory, "Mycomponents"},
      {"old.pas", qz::ikDirectory, "Old.pas"},  // a directory keeps its "extension"
      {"x.dpk.pas", qz::ikUnit, "x.dpk"},
      {"X.DPK", qz::ikPackage, "X.dpk"},
      {"unit", qz::ikUnit, "Unit"},    // no "." at all: the general rule
      {"a.b:c", qz::ikUnit, "A.b:c"},  // the last stop is ":", not "."
      {"_under.PAS", qz::ikUnit, "_under"},
      {"\xC4Rger.pas", qz::ikUnit, "\xC4rger"},  // 8-bit characters are left alone
      {"\xE4rger.dpr", qz::ikProject, "\xE4rger.dpr"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TDirectoryMenuItems::MakeCaption(c.name, c.kind), c.caption) << c.name;
  }
}

TEST(FileTypes, DecodesByPositionAndEncodesFourDigits) {
  struct Case {
    const char* text;
    bool dpr, dpk, pas, subDirs;
  };
  const Case cases[] = {
      {"", false, false, false, false},    {"1", true, false, false, false},
      {"1111", true, true, true, true},    {"11111", true, true, true, true},
      {"Y111", false, true, true, true},   {"1010", true, false, true, false},
      {"0001", false, false, false, true}, {" 1", false, true, false, false},
      {"2111", false, true, true, true},
  };
  for (const Case& c : cases) {
    const qz::TFileTypes types = qz::FileTypesFromString(c.text);
    EXPECT_EQ(types.ShowDpr, c.dpr) << c.text;
    EXPECT_EQ(types.ShowDpk, c.dpk) << c.text;
    EXPECT_EQ(types.ShowPas, c.pas) << c.text;
    EXPECT_EQ(types.ShowSubDirs, c.subDirs) << c.text;
  }
  qz::TFileTypes all{true, true, true, true};
  EXPECT_EQ(qz::FileTypesToString(all), "1111");
  qz::TFileTypes projectsAndUnits;
  projectsAndUnits.ShowDpr = true;
  projectsAndUnits.ShowPas = true;
  EXPECT_EQ(qz::FileTypesToString(projectsAndUnits), "1010");
  EXPECT_EQ(qz::FileTypesToString({}), "0000");
  for (const char* text : {"0000", "1000", "0100", "0010", "0001", "1111", "0110"}) {
    EXPECT_EQ(qz::FileTypesToString(qz::FileTypesFromString(text)), text);
  }
}

// The design's forward scan, the reference the binary search must agree with.
// With withheld, it passes over the positions where the host gives no item, as the design's
// scan does.
int ForwardScan(fake::FakeHost* withheld, fake::FakeNode& parent, const std::string& caption,
                int kind) {
  for (std::size_t i = 0; i < parent.children.size(); ++i) {
    if (withheld != nullptr && withheld->withholdItem &&
        withheld->withholdItem(parent, static_cast<int>(i))) {
      continue;
    }
    const fake::FakeNode& existing = *parent.children[i];
    const int order = classlib::CompareText(caption, existing.caption);
    const bool taken = kind == qz::ikDirectory ? (existing.context != 0 || order < 0)
                                               : (existing.context != 0 && order < 0);
    if (taken) return static_cast<int>(i);
  }
  return -1;
}

class SortedInsertion : public ::testing::Test {
 protected:
  // Inserts random items and checks, before each, that FindInsertPosition gives the place the
  // forward scan gives. Each item then goes to its sorted place, so the submenu stays sorted
  // as the add-in keeps it. Returns the largest number of GetItem calls of one search.
  long InsertRandomItems(int count, unsigned seed) {
    std::mt19937 random(seed);
    // Few distinct letters so that equal captions and case variants are common.
    const std::string letters = "aAbB_1z";
    std::uniform_int_distribution<int> length(0, 3);
    std::uniform_int_distribution<std::size_t> letter(0, letters.size() - 1);
    const int kinds[] = {qz::ikDirectory, qz::ikUnit, qz::ikProject, qz::ikPackage};
    std::uniform_int_distribution<int> kind(0, 3);
    long mostCalls = 0;
    ide::Ref<ide::TIMenuItemIntf> parent = host.Lookup(root);
    for (int i = 0; i < count; ++i) {
      std::string caption;
      for (int n = length(random); n > 0; --n) caption += letters[letter(random)];
      caption += std::to_string(i % 3);
      const int k = kinds[kind(random)];
      const int expected = ForwardScan(&host, root, caption, k);
      const long before = host.getItemCalls;
      const int position = qz::FindInsertPosition(*parent, caption, k);
      mostCalls = std::max(mostCalls, host.getItemCalls - before);
      EXPECT_EQ(position, expected) << "item " << i << " \"" << caption << "\" kind " << k;
      const int sorted = ForwardScan(nullptr, root, caption, k);
      refs.push_back(parent->InsertItem(sorted, caption, "", "", 0, k, 0, 6, nullptr));
    }
    return mostCalls;
  }

  fake::FakeHost host;
  fake::FakeNode& root = host.Bar();
  std::vector<ide::Ref<ide::TIMenuItemIntf>> refs;
};

TEST_F(SortedInsertion, BinarySearchFindsTheForwardScansPlaceWithLogarithmicCalls) {
  root.children.clear();
  const long mostCalls = InsertRandomItems(2000, 7);
  // ceil(log2(2001)) probes at most; the forward scan would make up to 2000.
  EXPECT_LE(mostCalls, 11);
  // The outcome: sub-directories first, then files, each group in CompareText order.
  bool inFiles = false;
  for (std::size_t i = 0; i < root.children.size(); ++i) {
    const fake::FakeNode& item = *root.children[i];
    if (item.context != 0) inFiles = true;
    EXPECT_FALSE(inFiles && item.context == 0) << "sub-directory after a file at " << i;
    if (i > 0 && (root.children[i - 1]->context != 0) == (item.context != 0)) {
      EXPECT_LE(classlib::CompareText(root.children[i - 1]->caption, item.caption), 0) << i;
    }
  }
}

TEST_F(SortedInsertion, PositionsWithoutAnItemFallBackToTheForwardScan) {
  root.children.clear();
  // The host gives nothing for every fifth position: some searches hit one and scan.
  host.withholdItem = [](const fake::FakeNode&, int index) { return index % 5 == 2; };
  EXPECT_GT(InsertRandomItems(300, 11), 11);
}

}  // namespace
