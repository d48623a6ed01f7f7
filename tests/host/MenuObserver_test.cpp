// The menu tree's observer: a mirror kept only from the notifications (as a native menu is)
// must equal the tree after inserts at any position, removals of whole subtrees and changes
// made through the menu services.
#include <map>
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

// Each item's children as the notifications describe them: the caption and flags of each,
// in order. Keyed by node; the bar is the null parent.
class Mirror final : public MenuObserver {
 public:
  struct Entry {
    const MenuNode* node;
    std::string caption;
    ide::TIMenuFlags flags;
  };

  void Inserted(const MenuNode& node) override {
    auto& list = children_[Key(node.parent)];
    const int index = MenuTree::IndexOf(&node);
    ASSERT_GE(index, 0);
    ASSERT_LE(index, static_cast<int>(list.size()));
    list.insert(list.begin() + index, {&node, std::string(node.texts.caption()), node.flags});
  }
  void Removing(const MenuNode& node) override {
    ASSERT_TRUE(node.alive);
    Forget(node);
    auto& list = children_[Key(node.parent)];
    std::erase_if(list, [&](const Entry& e) { return e.node == &node; });
    ++removals;
  }
  void Changed(const MenuNode& node) override {
    for (Entry& e : children_[Key(node.parent)])
      if (e.node == &node) {
        e.caption = node.texts.caption();
        e.flags = node.flags;
      }
    ++changes;
  }

  // The mirror as text, in the same form as Describe(tree).
  std::string Describe(const MenuNode* parent, int depth = 0) const {
    std::string text;
    const auto it = children_.find(Key(parent));
    if (it == children_.end()) return text;
    for (const Entry& e : it->second) {
      text += std::string(depth * 2, ' ') + e.caption + " " + std::to_string(e.flags) + "\n";
      text += Describe(e.node, depth + 1);
    }
    return text;
  }
  int removals = 0;
  int changes = 0;

 private:
  static const MenuNode* Key(const MenuNode* parent) {
    return parent != nullptr && parent->parent == nullptr ? nullptr : parent;
  }
  void Forget(const MenuNode& node) {
    const auto it = children_.find(&node);
    if (it == children_.end()) return;
    for (const Entry& e : it->second) Forget(*e.node);
    children_.erase(it);
  }
  std::map<const MenuNode*, std::vector<Entry>> children_;
};

std::string Describe(const MenuNode* parent, int depth = 0) {
  std::string text;
  for (int i = 0; i < MenuTree::ChildCount(parent); ++i) {
    const MenuNode* child = MenuTree::Child(parent, i);
    text += std::string(depth * 2, ' ') + std::string(child->texts.caption()) + " " +
            std::to_string(child->flags) + "\n";
    text += Describe(child, depth + 1);
  }
  return text;
}

class MenuObserverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.SetObserver(&mirror);
    BuildStandardMenus(tree);
    toolServices =
        std::make_unique<ToolServicesImpl>(services, editor, OwnerTag{1}, ToolServicesConfig{});
    mainMenu = toolServices->GetMainMenu();
  }
  void TearDown() override {
    mainMenu.Free();
    tree.SetObserver(nullptr);
  }
  Ref<TIMenuItemIntf> Insert(TIMenuItemIntf& parent, int index, const std::string& caption) {
    return parent.InsertItem(index, caption, "", "", 0, 0, 0, kShown, {});
  }

  std::ostringstream out, err;
  Output output{true, out, err};
  Editor editor{output};
  MenuTree tree;
  MenuServices services{tree};
  std::unique_ptr<ToolServicesImpl> toolServices;
  Ref<ide::TIMainMenuIntf> mainMenu;
  Mirror mirror;
};

TEST_F(MenuObserverTest, AMirrorOfTheNotificationsEqualsTheTree) {
  EXPECT_EQ(mirror.Describe(nullptr), Describe(tree.Bar()));

  Ref<TIMenuItemIntf> file = mainMenu->FindMenuItem("FileMenu");
  Ref<TIMenuItemIntf> dir = Insert(*file, 3, "&Projects");
  std::vector<Ref<TIMenuItemIntf>> items;
  for (int i = 0; i < 45; ++i)
    items.push_back(Insert(*dir, i % 3 == 0 ? 0 : -1, "u" + std::to_string(i)));
  Ref<TIMenuItemIntf> sub = Insert(*dir, 5, "Sub");
  Ref<TIMenuItemIntf> deep = Insert(*sub, 0, "deep");
  EXPECT_EQ(mirror.Describe(nullptr), Describe(tree.Bar()));

  // Changes through the services: captions, greying, hiding, column breaks.
  items[1]->SetCaption("&Renamed");
  items[2]->SetFlags(ide::mfEnabled | ide::mfVisible, ide::mfVisible);
  items[3]->SetFlags(ide::mfVisible, 0);
  items[20]->SetFlags(ide::mfBarBreak, ide::mfBarBreak);
  EXPECT_EQ(mirror.changes, 4);
  EXPECT_EQ(mirror.Describe(nullptr), Describe(tree.Bar()));

  // Removing a submenu takes its subtree: one notification while it is all still there.
  const int removalsBefore = mirror.removals;
  sub.Free();
  EXPECT_EQ(mirror.removals, removalsBefore + 1);
  EXPECT_EQ(mirror.Describe(nullptr), Describe(tree.Bar()));
  items[7].Free();
  EXPECT_EQ(mirror.Describe(nullptr), Describe(tree.Bar()));
  deep.Free();  // its item went with its parent: no second removal
  EXPECT_EQ(mirror.removals, removalsBefore + 2);

  items.clear();
  dir.Free();
  file.Free();
  EXPECT_EQ(mirror.Describe(nullptr), Describe(tree.Bar()));
  EXPECT_EQ(tree.CountAddInItems(), 0u);
}

TEST_F(MenuObserverTest, TheBarAndDeadItemsReportNoChange) {
  const int before = mirror.changes;
  tree.NotifyChanged(tree.Bar());
  tree.NotifyChanged(nullptr);
  Ref<TIMenuItemIntf> file = mainMenu->FindMenuItem("FileMenu");
  Ref<TIMenuItemIntf> item = Insert(*file, 0, "x");
  Ref<TIMenuItemIntf> lookup = mainMenu->FindMenuItem("FileMenu")->GetItem(0);
  item.Free();
  EXPECT_FALSE(lookup->SetCaption("y"));
  EXPECT_EQ(mirror.changes, before);
}

}  // namespace
}  // namespace qzhost
