// The menu services against the rules of the host interface: insert positions, removal only
// through the reference InsertItem returned, lookups anywhere in the tree, the SetFlags mask,
// and references that outlive their item.
#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qzhost/ide/ToolServices.h"
#include "qzhost/menu/MenuServices.h"
#include "qzhost/menu/StandardMenus.h"

namespace qzhost {
namespace {

using ide::Ref;
using ide::TIMenuItemIntf;
constexpr int kShown = ide::mfEnabled | ide::mfVisible;

class MenuServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildStandardMenus(tree);
    toolServices =
        std::make_unique<ToolServicesImpl>(services, editor, OwnerTag{1}, ToolServicesConfig{});
    mainMenu = toolServices->GetMainMenu();
  }
  void TearDown() override { mainMenu.Free(); }

  Ref<TIMenuItemIntf> Find(const std::string& name) { return mainMenu->FindMenuItem(name); }
  Ref<TIMenuItemIntf> Insert(TIMenuItemIntf& parent, int index, const std::string& caption,
                             const std::string& name = "") {
    return parent.InsertItem(index, caption, name, "", 0, 0, 0, kShown, {});
  }
  static std::string Captions(TIMenuItemIntf& item) {
    std::string text;
    for (int i = 0; i < item.GetItemCount(); ++i) text += item.GetItem(i)->GetCaption();
    return text;
  }

  std::ostringstream out, err;
  Output output{true, out, err};
  Editor editor{output};
  MenuTree tree;
  MenuServices services{tree};
  std::unique_ptr<ToolServicesImpl> toolServices;
  Ref<ide::TIMainMenuIntf> mainMenu;
};

TEST_F(MenuServicesTest, InsertTakesThePositionGivenAndAppendsOtherwise) {
  struct Case {
    int index;
    const char* expected;
  };
  const Case cases[] = {{-1, "ABCX"}, {0, "XABC"},  {1, "AXBC"}, {2, "ABXC"},
                        {3, "ABCX"},  {99, "ABCX"}, {-7, "ABCX"}};
  Ref<TIMenuItemIntf> tools = Find("ToolsMenu");
  for (const Case& c : cases) {
    Ref<TIMenuItemIntf> parent = Insert(*tools, -1, "P");
    Ref<TIMenuItemIntf> a = Insert(*parent, -1, "A");
    Ref<TIMenuItemIntf> b = Insert(*parent, -1, "B");
    Ref<TIMenuItemIntf> cc = Insert(*parent, -1, "C");
    Ref<TIMenuItemIntf> x = Insert(*parent, c.index, "X");
    EXPECT_EQ(Captions(*parent), c.expected) << "index " << c.index;
    EXPECT_EQ(x->GetIndex(), static_cast<int>(std::string(c.expected).find('X')));
    x.Free();
    cc.Free();
    b.Free();
    a.Free();
  }
}

// Hints that begin with the parent's hint are kept as the rest only; every hint reads back
// whole, also after an ancestor's hint changes.
TEST_F(MenuServicesTest, HintsReadBackWholeAtEveryDepth) {
  Ref<TIMenuItemIntf> tools = Find("ToolsMenu");
  auto add = [&](TIMenuItemIntf& parent, const char* hint) {
    return parent.InsertItem(-1, "x", "", hint, 0, 0, 0, kShown, {});
  };
  Ref<TIMenuItemIntf> root = add(*tools, "/src");
  Ref<TIMenuItemIntf> sub = add(*root, "/src/sub");
  Ref<TIMenuItemIntf> file = add(*sub, "/src/sub/a.pas");
  Ref<TIMenuItemIntf> near = add(*sub, "/src/subway.pas");  // shares only part of a name
  Ref<TIMenuItemIntf> other = add(*sub, "/elsewhere/b.pas");
  Ref<TIMenuItemIntf> empty = add(*sub, "");
  Ref<TIMenuItemIntf> same = add(*file, "/src/sub/a.pas");
  const std::vector<std::pair<TIMenuItemIntf*, std::string>> expected = {
      {root.get(), "/src"},
      {sub.get(), "/src/sub"},
      {file.get(), "/src/sub/a.pas"},
      {near.get(), "/src/subway.pas"},
      {other.get(), "/elsewhere/b.pas"},
      {empty.get(), ""},
      {same.get(), "/src/sub/a.pas"}};
  for (const auto& [item, hint] : expected) EXPECT_EQ(item->GetHint(), hint);

  EXPECT_TRUE(root->SetHint("/moved"));
  EXPECT_TRUE(sub->SetHint(""));
  EXPECT_EQ(root->GetHint(), "/moved");
  EXPECT_EQ(sub->GetHint(), "");
  for (std::size_t i = 2; i < expected.size(); ++i)
    EXPECT_EQ(expected[i].first->GetHint(), expected[i].second) << i;
}

// A hint that spells its caption after one character (a file's path below its folder, the
// caption being the name in lower case) reads back exactly, in every case of its letters, also
// after its caption or its parent's hint changes; a hint that only nearly spells it, too.
TEST_F(MenuServicesTest, HintsThatSpellTheCaptionReadBackExactly) {
  Ref<TIMenuItemIntf> tools = Find("ToolsMenu");
  Ref<TIMenuItemIntf> folder = tools->InsertItem(-1, "Src", "", "/src", 0, 0, 0, kShown, {});
  struct Case {
    const char* caption;
    const char* hint;
  };
  const Case cases[] = {
      {"unit1", "/src/Unit1.pas"}, {"unit1", "/src/UNIT1.PAS"}, {"Sub", "/src/sUB"},
      {"a-b_1", "/src/A-B_1.dpr"}, {"a-b_1", "/src/a+b_1.dpr"}, {"x", "/src/x"},
      {"longer", "/src/long"},     {"", "/src/empty.pas"},      {"caption", "/elsewhere/Caption"},
      {"\xe9", "/src/\xc9"}};
  std::vector<Ref<TIMenuItemIntf>> items;
  for (const Case& c : cases)
    items.push_back(folder->InsertItem(-1, c.caption, "", c.hint, 0, 666, 0, kShown, {}));
  const std::string longCaption(200, 'q');
  const std::string longHint = "/src/" + std::string(200, 'Q') + ".pas";
  items.push_back(folder->InsertItem(-1, longCaption, "", longHint, 0, 666, 0, kShown, {}));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(items[i]->GetHint(), cases[i].hint) << i;
    EXPECT_EQ(items[i]->GetCaption(), cases[i].caption) << i;
  }
  EXPECT_EQ(items.back()->GetHint(), longHint);
  EXPECT_EQ(items.back()->GetCaption(), longCaption);

  EXPECT_TRUE(items[0]->SetCaption("renamed"));
  EXPECT_EQ(items[0]->GetHint(), "/src/Unit1.pas") << "the hint stays as it was";
  EXPECT_TRUE(items[0]->SetCaption("unit1"));
  EXPECT_TRUE(folder->SetHint("/other"));
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(items[i]->GetHint(), cases[i].hint) << i;
  for (auto it = items.rbegin(); it != items.rend(); ++it) it->Free();
}

TEST_F(MenuServicesTest, AnInsertedItemGivesBackWhatItWasGiven) {
  Ref<TIMenuItemIntf> tools = Find("ToolsMenu");
  Ref<TIMenuItemIntf> anchor = Find("ToolsToolsItem");
  const int anchorIndex = anchor->GetIndex();
  Ref<TIMenuItemIntf> item = tools->InsertItem(anchorIndex, "&Mine", "MineItem", "C:\\Src\\a.pas",
                                               0x4041, 666, 3, kShown | ide::mfChecked, {});
  ASSERT_TRUE(item);
  EXPECT_EQ(item->GetCaption(), "&Mine");
  EXPECT_EQ(item->GetName(), "MineItem");
  EXPECT_EQ(item->GetHint(), "C:\\Src\\a.pas");
  EXPECT_EQ(item->GetShortCut(), 0x4041);
  EXPECT_EQ(item->GetContext(), 666);
  EXPECT_EQ(item->GetGroupIndex(), 3);
  EXPECT_EQ(item->GetFlags(), kShown | ide::mfChecked);
  EXPECT_EQ(item->GetIndex(), anchorIndex);
  EXPECT_EQ(anchor->GetIndex(), anchorIndex + 1) << "the anchor moves down";
  EXPECT_EQ(item->GetParent()->GetName(), "ToolsMenu");
  EXPECT_EQ(tools->GetParent()->GetIndex(), -1) << "a menu's parent is the menu bar";
  EXPECT_FALSE(tools->GetParent()->GetParent()) << "the bar has no parent";

  EXPECT_TRUE(item->SetCaption("Other"));
  EXPECT_TRUE(item->SetHint("h"));
  EXPECT_TRUE(item->SetContext(777));
  EXPECT_EQ(item->GetCaption() + item->GetHint() + std::to_string(item->GetContext()), "Otherh777");
  EXPECT_EQ(item->GetName(), "MineItem") << "other texts keep their value";

  Ref<TIMenuItemIntf> separator = Insert(*tools, -1, "-");
  // The owning reference is the item itself.
  const MenuNode* node = static_cast<MenuNode*>(separator.get());
  EXPECT_TRUE(node->IsSeparator());
}

TEST_F(MenuServicesTest, OnlyTheInsertReferenceRemovesItsItem) {
  Ref<TIMenuItemIntf> file = Find("FileMenu");
  const int before = file->GetItemCount();
  Ref<TIMenuItemIntf> root = Insert(*file, 8, "Root");
  Ref<TIMenuItemIntf> child = Insert(*root, -1, "Child", "DeepChild");
  Ref<TIMenuItemIntf> grandChild = Insert(*child, -1, "Grand");

  // Lookups of inserted items own nothing.
  file->GetItem(8).Free();
  Find("DeepChild").Free();
  grandChild->GetParent().Free();
  root->GetItem(0).Free();
  EXPECT_EQ(file->GetItemCount(), before + 1);
  EXPECT_EQ(root->GetItemCount(), 1);

  // Ending the root's reference takes its subtree along; the children's own references are
  // then harmless.
  root.Free();
  EXPECT_EQ(file->GetItemCount(), before);
  EXPECT_FALSE(Find("DeepChild"));
  EXPECT_EQ(tree.CountOwnedBy(1), 0u);
  grandChild.Free();
  child.Free();
  EXPECT_EQ(file->GetItemCount(), before);
}

TEST_F(MenuServicesTest, FindMenuItemSearchesTheWholeTreeInMenuOrder) {
  EXPECT_EQ(Find("FileClosedFilesItem")->GetCaption(), "&Reopen");
  EXPECT_EQ(Find("viewcallstackitem")->GetCaption(), "Call &Stack") << "names ignore case";
  EXPECT_FALSE(Find(""));
  EXPECT_FALSE(Find("NoSuchItem"));

  Ref<TIMenuItemIntf> help = Find("HelpMenu");
  Ref<TIMenuItemIntf> file = Find("FileMenu");
  Ref<TIMenuItemIntf> late = Insert(*help, -1, "Late", "Twin");
  Ref<TIMenuItemIntf> sub = Insert(*file, 0, "Sub");
  Ref<TIMenuItemIntf> early = Insert(*sub, -1, "Early", "Twin");
  EXPECT_EQ(Find("Twin")->GetCaption(), "Early") << "File comes before Help";
  early.Free();
  EXPECT_EQ(Find("Twin")->GetCaption(), "Late");
}

TEST_F(MenuServicesTest, SetFlagsChangesOnlyTheBitsInTheMask) {
  struct Case {
    int mask, flags, expected;
  };
  const Case cases[] = {
      {6, 4, ide::mfVisible},              // visible but greyed
      {4, 0, ide::mfEnabled},              // hidden
      {32, 32, kShown | ide::mfBarBreak},  // starts a new column
      {0, 0xFF, kShown},                   // an empty mask changes nothing
      {ide::mfChecked, 0xFF, kShown | ide::mfChecked},
  };
  Ref<TIMenuItemIntf> tools = Find("ToolsMenu");
  for (const Case& c : cases) {
    Ref<TIMenuItemIntf> item = Insert(*tools, -1, "F");
    EXPECT_TRUE(item->SetFlags(c.mask, c.flags));
    EXPECT_EQ(item->GetFlags(), c.expected) << "mask " << c.mask << " flags " << c.flags;
  }
}

TEST_F(MenuServicesTest, ReferencesToRemovedItemsFailSoftly) {
  Ref<TIMenuItemIntf> tools = Find("ToolsMenu");
  Ref<TIMenuItemIntf> item = Insert(*tools, -1, "Gone", "GoneItem");
  Ref<TIMenuItemIntf> child = Insert(*item, -1, "Child");
  Ref<TIMenuItemIntf> lookup = Find("GoneItem");
  const int count = tools->GetItemCount();

  EXPECT_TRUE(lookup->DestroyMenuItem()) << "removes at once";
  EXPECT_EQ(tools->GetItemCount(), count - 1);
  // A new item may reuse the storage; the old references must not see it.
  Ref<TIMenuItemIntf> reuse = Insert(*tools, -1, "New", "NewItem");
  for (TIMenuItemIntf* stale : {item.get(), child.get(), lookup.get()}) {
    EXPECT_EQ(stale->GetCaption(), "");
    EXPECT_EQ(stale->GetName(), "");
    EXPECT_EQ(stale->GetIndex(), -1);
    EXPECT_EQ(stale->GetItemCount(), 0);
    EXPECT_FALSE(stale->GetItem(0));
    EXPECT_FALSE(stale->GetParent());
    EXPECT_FALSE(stale->SetCaption("x"));
    EXPECT_FALSE(stale->SetFlags(6, 0));
    EXPECT_FALSE(stale->DestroyMenuItem());
    EXPECT_FALSE(stale->InsertItem(-1, "y", "", "", 0, 0, 0, kShown, {}));
  }
  EXPECT_EQ(reuse->GetCaption(), "New");
  item.Free();  // its item is gone already: nothing else may go
  EXPECT_EQ(Find("NewItem")->GetCaption(), "New");

  Ref<TIMenuItemIntf> bar = mainMenu->GetMenuItems();
  EXPECT_FALSE(bar->DestroyMenuItem()) << "the menu bar stays";
}

TEST_F(MenuServicesTest, ItemsAreCountedForTheirOwnerAndCanBeCleared) {
  Ref<TIMenuItemIntf> tools = Find("ToolsMenu");
  Ref<TIMenuItemIntf> a = Insert(*tools, -1, "A");
  Ref<TIMenuItemIntf> b = Insert(*a, -1, "B");
  // Inserting through a looked-up reference counts for the same owner.
  TIMenuItemIntf* leaked = Insert(*tools->GetItem(a->GetIndex()), -1, "C").Detach();
  ASSERT_NE(leaked, nullptr);
  EXPECT_EQ(tree.CountOwnedBy(1), 3u);
  EXPECT_EQ(tree.CountAddInItems(), 3u);
  const std::size_t standard = tree.ItemCount() - 3;
  EXPECT_EQ(tree.RemoveAddInItems(), 3u);
  EXPECT_EQ(tree.ItemCount(), standard);
  EXPECT_EQ(leaked->Release(), 0) << "a stale reference ends quietly";
  b.Free();
  a.Free();
  EXPECT_EQ(tree.ItemCount(), standard);
}

TEST_F(MenuServicesTest, ClickHandlerDestroyedWithItsItemMayCallBack) {
  // A handler whose destructor ends another item's reference: removal must cope.
  Ref<TIMenuItemIntf> tools = Find("ToolsMenu");
  auto other = std::make_shared<Ref<TIMenuItemIntf>>(Insert(*tools, -1, "Other", "OtherItem"));
  Ref<TIMenuItemIntf> item = tools->InsertItem(-1, "Holder", "", "", 0, 0, 0, kShown,
                                               [keep = other](TIMenuItemIntf*) { (void)keep; });
  other.reset();  // the handler holds the last owner of "Other"
  item.Free();
  EXPECT_FALSE(Find("OtherItem"));
}

NewItem Named(const char* caption) {
  NewItem item;
  item.caption = caption;
  return item;
}

// The child list against a plain vector, through enough inserts and removals at random
// positions to split leaves and inner nodes at every level, and then removed to nothing (which
// takes emptied nodes out and the root down), with lookups by position, by node (IndexOf) and
// by handle checked against the vector on the way.
struct ChildListCase {
  const char* what;
  int steps;
  unsigned removeOneIn;  // of the steps, on average
  int checkEvery;
};

class ChildListTest : public ::testing::TestWithParam<ChildListCase> {};

TEST_P(ChildListTest, MatchesAVectorUnderRandomInsertsAndRemovals) {
  const ChildListCase& c = GetParam();
  MenuTree tree;
  MenuNode* parent = tree.Insert(tree.Bar(), -1, Named("P"));
  std::vector<MenuNode*> model;
  std::mt19937 random(12345);
  auto check = [&] {
    ASSERT_EQ(MenuTree::ChildCount(parent), static_cast<int>(model.size()));
    for (std::size_t i = 0; i < model.size(); ++i) {
      ASSERT_EQ(MenuTree::Child(parent, static_cast<int>(i)), model[i]) << "at " << i;
      ASSERT_EQ(MenuTree::ChildHandle(parent, static_cast<int>(i)).get(), model[i]) << "at " << i;
      ASSERT_EQ(MenuTree::IndexOf(model[i]), static_cast<int>(i));
    }
    // Backwards too: the lookup hint must not be trusted blindly.
    for (std::size_t i = model.size(); i-- > 0;)
      ASSERT_EQ(MenuTree::Child(parent, static_cast<int>(i)), model[i]);
  };
  for (int step = 0; step < c.steps; ++step) {
    const bool remove = !model.empty() && random() % c.removeOneIn == 0;
    if (remove) {
      const std::size_t at = random() % model.size();
      tree.Remove(model[at]);
      model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
    } else {
      const int at = static_cast<int>(random() % (model.size() + 1));
      // An insertion right after a lookup of its position, as the add-in does.
      if (random() % 2 == 0) MenuTree::Child(parent, at);
      MenuNode* node = tree.Insert(parent, at, Named("x"));
      model.insert(model.begin() + at, node);
    }
    if (step % c.checkEvery == 0) {
      ASSERT_NO_FATAL_FAILURE(check());
    }
  }
  ASSERT_NO_FATAL_FAILURE(check());
  EXPECT_EQ(MenuTree::Child(parent, -1), nullptr);
  EXPECT_EQ(MenuTree::Child(parent, static_cast<int>(model.size())), nullptr);
  EXPECT_EQ(MenuTree::ChildHandle(parent, static_cast<int>(model.size())).node, nullptr);

  // A removed item's handle, taken before, no longer gives it.
  const NodeHandle first = MenuTree::ChildHandle(parent, 0);
  while (!model.empty()) {
    const std::size_t at = random() % model.size();
    tree.Remove(model[at]);
    model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
    if (model.size() % c.checkEvery == 0) {
      ASSERT_NO_FATAL_FAILURE(check());
    }
  }
  EXPECT_EQ(first.get(), nullptr);
  EXPECT_EQ(MenuTree::ChildCount(parent), 0);
  MenuNode* again = tree.Insert(parent, 0, Named("y"));
  EXPECT_EQ(MenuTree::Child(parent, 0), again);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ChildListTest,
                         ::testing::Values(ChildListCase{"thousands", 6000, 3, 500},
                                           // inner nodes that split below a root of their own
                                           ChildListCase{"tens_of_thousands", 12000, 8, 3000}),
                         [](const ::testing::TestParamInfo<ChildListCase>& test) {
                           return std::string(test.param.what);
                         });

// A submenu large enough that its child list's nodes and the tree's items move on from the heap
// to large-page regions: positions near the end (cheap for the vector that models the order)
// through growth, shrinking that empties leaves and gives their nodes back, regrowth that takes
// them again, and a release to nothing.
TEST(ChildListLargeTest, KeepsItsOrderPastTheHeapNodes) {
  MenuTree tree;
  MenuNode* parent = tree.Insert(tree.Bar(), -1, Named("P"));
  std::vector<MenuNode*> model;
  std::mt19937 random(777);
  auto check = [&] {
    ASSERT_EQ(MenuTree::ChildCount(parent), static_cast<int>(model.size()));
    for (std::size_t i = 0; i < model.size(); ++i) {
      ASSERT_EQ(MenuTree::Child(parent, static_cast<int>(i)), model[i]) << "at " << i;
      ASSERT_EQ(MenuTree::IndexOf(model[i]), static_cast<int>(i));
    }
  };
  // A position among the last 300 of 0 .. last.
  auto nearEnd = [&](std::size_t last) {
    return last - std::min<std::size_t>(last, random() % 300);
  };
  auto grow = [&](int items) {
    for (int n = 0; n < items; ++n) {
      const std::size_t at = nearEnd(model.size());
      model.insert(model.begin() + static_cast<std::ptrdiff_t>(at),
                   tree.Insert(parent, static_cast<int>(at), Named("x")));
    }
  };
  auto shrink = [&](std::size_t to) {
    while (model.size() > to) {
      const std::size_t at = nearEnd(model.size() - 1);
      tree.Remove(model[at]);
      model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
    }
  };
  grow(200000);  // leaves split in halves at the end: about 6,000 of them
  ASSERT_NO_FATAL_FAILURE(check());
  shrink(60000);
  ASSERT_NO_FATAL_FAILURE(check());
  grow(100000);
  ASSERT_NO_FATAL_FAILURE(check());
  shrink(0);
  EXPECT_EQ(MenuTree::ChildCount(parent), 0);
  MenuNode* again = tree.Insert(parent, 0, Named("y"));
  EXPECT_EQ(MenuTree::Child(parent, 0), again);
}

// A large submenu stays within the host's memory budget per item, and reading it allocates
// no new reference objects.
TEST_F(MenuServicesTest, LargeSubmenuStaysWithinTheMemoryBudget) {
  constexpr int kItems = 20000;
  Ref<TIMenuItemIntf> file = Find("FileMenu");
  Ref<TIMenuItemIntf> root = Insert(*file, -1, "Big");
  std::vector<Ref<TIMenuItemIntf>> items;
  items.reserve(kItems);
  const std::size_t treeBefore = tree.AllocatedBytes();
  const std::size_t refsBefore = services.AllocatedBytes();
  for (int i = 0; i < kItems; ++i) {
    const std::string name = "unit" + std::to_string(i);
    items.push_back(root->InsertItem(i % 2 == 0 ? -1 : i / 2, name, "",
                                     "/home/user/projects/demo/sources/" + name + ".pas", 0, 666, 0,
                                     kShown, [](TIMenuItemIntf*) {}));
  }
  const std::size_t perItem =
      (tree.AllocatedBytes() - treeBefore + services.AllocatedBytes() - refsBefore) / kItems;
  EXPECT_LE(perItem, 300u);

  long contexts = 0;
  auto readAll = [&] {
    for (int i = 0; i < root->GetItemCount(); ++i) contexts += root->GetItem(i)->GetContext();
  };
  readAll();
  const std::size_t refsAfterOneRound = services.AllocatedBytes();
  readAll();
  readAll();
  EXPECT_EQ(contexts, 3L * 666 * kItems);
  EXPECT_EQ(services.AllocatedBytes(), refsAfterOneRound) << "lookups reuse reference objects";

  for (auto it = items.rbegin(); it != items.rend(); ++it) it->Free();
  EXPECT_EQ(root->GetItemCount(), 0);
}

}  // namespace
}  // namespace qzhost
