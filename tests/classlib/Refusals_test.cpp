// The controls say why they refuse the user's input, and refuse exactly then.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "classlib/Forms.h"
#include "classlib/Grids.h"
#include "classlib/Menus.h"
#include "classlib/Panel.h"
#include "classlib/StdCtrls.h"

namespace classlib {
namespace {

// A null refusal means the input is accepted. Turning it into an empty string lets the table use
// "" for "no reason" and makes the comparisons go by text rather than by pointer.
std::string Reason(const char* refusal) { return refusal == nullptr ? "" : refusal; }

TEST(RefusalTest, ControlsNameTheReasonAndTheirUserInputFollowsIt) {
  struct Case {
    const char* what;
    std::function<void(TPanel& panel, TEdit& edit, TComboBox& combo, TStringGrid& grid)> setUp;
    // Expected reasons, empty where the input is accepted. The same strings also predict the
    // result of the matching user action.
    std::string edit, combo, gridRow0, gridRow1;
  };
  const Case cases[] = {
      {"usable", [](TPanel&, TEdit&, TComboBox&, TStringGrid&) {}, "", "", "fixed row", ""},
      {"read-only, list-only",
       [](TPanel&, TEdit& e, TComboBox& c, TStringGrid&) {
         e.SetReadOnly(true);
         c.SetStyle(TComboBoxStyle::csDropDownList);
       },
       "read-only", "list-only", "fixed row", ""},
      {"disabled",
       [](TPanel&, TEdit& e, TComboBox& c, TStringGrid& g) {
         // The edit box is both read-only and disabled, and the expected reason is "disabled",
         // which fixes the order of the two checks.
         e.SetReadOnly(true);
         e.SetEnabled(false);
         c.SetEnabled(false);
         g.SetEnabled(false);
       },
       "disabled", "disabled", "disabled", "disabled"},
      {"hidden parent beats disabled",
       [](TPanel& p, TEdit& e, TComboBox&, TStringGrid&) {
         // Only the panel is hidden, yet all three controls on it must report "hidden", the edit
         // box even though it is disabled as well.
         p.SetVisible(false);
         e.SetEnabled(false);
       },
       "hidden", "hidden", "hidden", "hidden"},
  };
  for (const Case& c : cases) {
    TForm form(nullptr);
    form.Show();
    auto* panel = new TPanel(&form);
    panel->SetParent(&form);
    auto* edit = new TEdit(&form);
    auto* combo = new TComboBox(&form);
    auto* grid = new TStringGrid(&form);
    for (TControl* control : std::initializer_list<TControl*>{edit, combo, grid})
      control->SetParent(panel);
    combo->Items().Add("one");
    grid->SetRowCount(3);
    // Of the three rows, row 0 becomes fixed and row 1 stays selectable, hence the two grid
    // columns in the table.
    grid->SetFixedRows(1);
    // Runs last, so that the case changes controls that already have their parent, items and rows.
    c.setUp(*panel, *edit, *combo, *grid);

    EXPECT_EQ(Reason(edit->TypeRefusal()), c.edit) << c.what;
    EXPECT_EQ(Reason(combo->TypeRefusal()), c.combo) << c.what;
    EXPECT_EQ(Reason(grid->SelectRowRefusal(0)), c.gridRow0) << c.what;
    EXPECT_EQ(Reason(grid->SelectRowRefusal(1)), c.gridRow1) << c.what;
    // Each action must succeed exactly when its expected reason is empty. The refusals are read
    // first because typing and selecting change the controls.
    EXPECT_EQ(edit->UserType("x"), c.edit.empty()) << c.what;
    EXPECT_EQ(combo->UserType("x"), c.combo.empty()) << c.what;
    EXPECT_EQ(grid->UserSelectRow(0), c.gridRow0.empty()) << c.what;
    EXPECT_EQ(grid->UserSelectRow(1), c.gridRow1.empty()) << c.what;
  }
}

TEST(RefusalTest, MenuItemsNameTheFirstReasonInOrder) {
  TPopupMenu menu(nullptr);
  auto* parent = new TMenuItem(&menu);
  menu.Items().Add(parent);
  auto* item = new TMenuItem(&menu);
  item->SetCaption("Item");
  parent->Add(item);
  auto* line = new TMenuItem(&menu);
  line->SetCaption("-");
  menu.Items().Add(line);

  EXPECT_EQ(Reason(item->ChooseRefusal()), "");
  EXPECT_EQ(Reason(parent->ChooseRefusal()), "submenu");
  EXPECT_EQ(Reason(line->ChooseRefusal()), "separator");
  // Only the parent is disabled; the item inherits the refusal while its own flag stays true.
  parent->SetEnabled(false);
  EXPECT_EQ(Reason(item->ChooseRefusal()), "disabled");
  EXPECT_FALSE(item->UserClick());
  item->SetVisible(false);
  EXPECT_EQ(Reason(item->ChooseRefusal()), "hidden") << "hidden comes before disabled";
  // Both causes have to be undone before the click is accepted. It succeeds with no OnClick
  // handler assigned.
  parent->SetEnabled(true);
  item->SetVisible(true);
  EXPECT_TRUE(item->UserClick());
}

}  // namespace
}  // namespace classlib
