/*
 * Exercises the menu item tree and popup menus through their public calls: moving items between
 * parents, searching by caption, ownership at destruction, and simulated user clicks. The tree
 * tests build small menus with AddItem and then check links and counts from both the parent's and
 * the child's side. The popup tests install a process-wide handler that stands in for the user
 * interface; a menu hands itself and a position to that handler, which picks the item. The fixture
 * removes the handler after each popup test, because the lambdas capture locals of the test body.
 */
#include "classlib/Menus.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "classlib/ExtCtrls.h"
#include "classlib/Forms.h"

namespace classlib {
namespace {

// A null owner leaves the item to the tree it is added to, which destroys it; with a component as
// owner, that component destroys it. The returned pointer is therefore borrowed in both cases.
TMenuItem* AddItem(TComponent* owner, TMenuItem& parent, const std::string& caption) {
  auto* item = new TMenuItem(owner);
  item->SetCaption(caption);
  parent.Add(item);
  return item;
}

TEST(MenuItemTest, AddMovesAnItemAndRefusesCycles) {
  TComponent owner(nullptr);
  TMenuItem* file = new TMenuItem(&owner);
  TMenuItem* edit = new TMenuItem(&owner);
  TMenuItem* open = AddItem(&owner, *file, "&Open");

  edit->Add(open);
  EXPECT_EQ(file->Count(), 0);
  EXPECT_EQ(open->Parent(), edit);
  EXPECT_EQ(open->MenuIndex(), 0);

  EXPECT_THROW(open->Add(edit), EMenuError);  // edit is open's parent
  EXPECT_THROW(open->Add(open), EMenuError);
  // With one child, positions 0 and 1 are accepted, so 2 is past the end. The refused insert must
  // leave file without a parent and the count at 1.
  EXPECT_THROW(edit->Insert(2, file), EMenuError);
  EXPECT_EQ(file->Parent(), nullptr);
  EXPECT_EQ(edit->Count(), 1);
  EXPECT_THROW(edit->Items(1), EMenuError);
}

TEST(MenuItemTest, FindIgnoresAcceleratorsAndCase) {
  TMenuItem root(nullptr);
  TMenuItem* open = AddItem(nullptr, root, "&Open");
  TMenuItem* save = AddItem(nullptr, root, "Save && E&xit");
  EXPECT_EQ(root.Find("OPEN"), open);
  EXPECT_EQ(root.Find("save && exit"), save);  // "&&" stays a plain "&"
  // The doubled ampersand is part of the compared text, so leaving it out of the search does not
  // match.
  EXPECT_EQ(root.Find("Save Exit"), nullptr);
  EXPECT_EQ(root.Find("Close"), nullptr);
}

TEST(MenuItemTest, DestroyingATreeLeavesOwnedItemsToTheirOwner) {
  TComponent owner(nullptr);
  auto root = std::make_unique<TMenuItem>(nullptr);
  TMenuItem* owned = AddItem(&owner, *root, "Owned");
  AddItem(nullptr, *root, "Unowned");  // destroyed with the root (checked by ASan)

  // The root goes before the owner here. It has to clear the parent link of the item it does not
  // own, or that item would keep a pointer to a destroyed parent.
  root.reset();
  ASSERT_EQ(owner.ComponentCount(), 1);
  EXPECT_EQ(owned->Parent(), nullptr);

  TMenuItem other(nullptr);
  other.Add(owned);
  // Deleting the item directly must unlink it from both its parent and its owner, since both are
  // still alive and are destroyed later.
  delete owned;  // leaves its parent
  EXPECT_EQ(other.Count(), 0);
}

TEST(MenuItemTest, UserClickOnlyReachesUsableCommands) {
  TMenuItem root(nullptr);
  TMenuItem* sub = AddItem(nullptr, root, "Sub");
  TMenuItem* command = AddItem(nullptr, *sub, "Command");
  TMenuItem* line = AddItem(nullptr, root, "-");
  std::vector<std::string> clicks;
  for (TMenuItem* item : {sub, command, line}) {
    // The item is captured by value because the loop variable changes on each pass.
    item->OnClick = [&clicks, item](TObject* sender) {
      EXPECT_EQ(sender, item);
      clicks.push_back(item->Caption());
    };
  }

  EXPECT_FALSE(sub->UserClick());  // has sub-items
  EXPECT_FALSE(line->UserClick());
  // The command's own enabled flag stays true; it is refused because its parent is disabled.
  sub->SetEnabled(false);
  EXPECT_FALSE(command->UserClick());
  sub->SetEnabled(true);
  command->SetVisible(false);
  EXPECT_FALSE(command->UserClick());
  command->SetVisible(true);
  EXPECT_TRUE(command->UserClick());
  EXPECT_EQ(clicks, std::vector<std::string>{"Command"});
}

class PopupTest : public ::testing::Test {
 protected:
  void TearDown() override { SetPopupHandler(nullptr); }
};

TEST_F(PopupTest, PopupHandsTheMenuToTheHandlerWhichChoosesAnItem) {
  TPopupMenu menu(nullptr);
  TMenuItem* item = AddItem(nullptr, menu.Items(), "Create list");
  int clicks = 0;
  item->OnClick = [&clicks](TObject*) { ++clicks; };
  std::vector<std::string> events;
  menu.OnPopup = [&events](TObject*) { events.push_back("OnPopup"); };

  TPopupMenu* shown = nullptr;
  SetPopupHandler([&](TPopupMenu& m, int x, int y) {
    events.push_back("handler " + std::to_string(x) + "," + std::to_string(y));
    shown = &m;
    // Choosing inside the handler runs OnClick before Popup returns, so the click count can be
    // checked straight afterwards.
    m.Items().Items(0)->UserClick();
  });
  menu.Popup(30, 40);

  EXPECT_EQ(shown, &menu);
  EXPECT_EQ(events, (std::vector<std::string>{"OnPopup", "handler 30,40"}));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(menu.PopupX(), 30);
  EXPECT_EQ(menu.PopupY(), 40);

  SetPopupHandler(nullptr);
  menu.Popup(1, 1);  // nothing is shown without a handler
  EXPECT_EQ(clicks, 1);
}

TEST_F(PopupTest, RightMouseDownOnAControlOpensItsPopupMenu) {
  TForm form(nullptr);
  form.Show();
  auto* image = new TImage(&form);
  image->SetParent(&form);
  auto* menu = new TPopupMenu(&form);
  int opened = 0;
  SetPopupHandler([&](TPopupMenu& m, int x, int y) {
    EXPECT_EQ(&m, menu);
    EXPECT_EQ(m.PopupComponent(), image);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 6);
    ++opened;
  });

  image->UserMouseDown(TMouseButton::mbRight, 0, 5, 5);  // no menu attached yet
  EXPECT_EQ(opened, 0);
  image->SetPopupMenu(menu);
  image->UserMouseDown(TMouseButton::mbLeft, 0, 5, 5);
  EXPECT_EQ(opened, 0);
  image->UserMouseDown(TMouseButton::mbRight, 0, 5, 6);
  EXPECT_EQ(opened, 1);
  // Disabling the control also stops its popup menu, so the count stays at 1.
  image->SetEnabled(false);
  image->UserMouseDown(TMouseButton::mbRight, 0, 5, 6);
  EXPECT_EQ(opened, 1);
}

}  // namespace
}  // namespace classlib
