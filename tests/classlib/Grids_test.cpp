/*
 * Checks how a string grid keeps its cells, fixed rows, selection and column widths consistent,
 * and how calls from code differ from actions of the user. The fixture builds a grid of 6 columns
 * by 4 rows, names the cells by position and counts clicks. Refused calls from code throw, while
 * refused user actions return false, and both leave the grid as it was. A selection made by code
 * raises no click; one made by the user does.
 */
#include "classlib/Grids.h"

#include <gtest/gtest.h>

#include <string>

#include "classlib/Forms.h"

namespace classlib {
namespace {

// Column first, the same order as in Cells: Name(5, 3) is "5:3".
std::string Name(int col, int row) { return std::to_string(col) + ":" + std::to_string(row); }

// The directory-list grid: 6 columns, one fixed header row, whole-row selection, on a shown
// form; every cell named by its place.
class GridTest : public ::testing::Test {
 protected:
  GridTest() {
    form_.Show();
    grid_->SetParent(&form_);
    grid_->SetColCount(6);
    // With no fixed column, a selected row starts at column 0. The one fixed row is the grid's
    // default.
    grid_->SetFixedCols(0);
    grid_->SetRowCount(4);
    grid_->SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goColSizing |
                      goRowSelect);
    for (int r = 0; r < grid_->RowCount(); ++r) {
      for (int c = 0; c < grid_->ColCount(); ++c) grid_->SetCell(c, r, Name(c, r));
    }
    grid_->OnClick = [this](TObject*) { ++clicks_; };
  }

  TForm form_{nullptr};
  // The form is the owner, so the fixture does not delete the grid. form_ has to be declared first
  // because it is used here.
  TStringGrid* grid_ = new TStringGrid(&form_);
  int clicks_ = 0;
};

TEST_F(GridTest, ResizingKeepsTheCellsInsideAndDropsTheOthers) {
  grid_->SetRowCount(6);
  EXPECT_EQ(grid_->Cells(5, 3), "5:3");
  EXPECT_EQ(grid_->Cells(0, 5), "");

  // Cuts in both directions: "3:1" is lost with its column and "0:3" with its row, and growing
  // again must not bring them back.
  grid_->SetRowCount(2);
  grid_->SetColCount(3);
  EXPECT_EQ(grid_->Cells(2, 1), "2:1");
  grid_->SetRowCount(4);
  grid_->SetColCount(6);
  EXPECT_EQ(grid_->Cells(0, 0), "0:0");
  EXPECT_EQ(grid_->Cells(2, 1), "2:1");
  EXPECT_EQ(grid_->Cells(3, 1), "");  // cut off before, empty now
  EXPECT_EQ(grid_->Cells(0, 3), "");
  EXPECT_EQ(grid_->ColWidths(5), grid_->DefaultColWidth());
  EXPECT_THROW(grid_->Cells(6, 0), EInvalidGridOperation);
  EXPECT_THROW(grid_->SetCell(0, 4, "x"), EInvalidGridOperation);
}

TEST_F(GridTest, TheFixedRowsAlwaysLeaveOneRowBelow) {
  // One row in total would leave nothing below the fixed header.
  EXPECT_THROW(grid_->SetRowCount(1), EInvalidGridOperation);
  EXPECT_THROW(grid_->SetFixedRows(4), EInvalidGridOperation);
  EXPECT_THROW(grid_->SetFixedRows(-1), EInvalidGridOperation);
  EXPECT_EQ(grid_->RowCount(), 4);
  EXPECT_EQ(grid_->FixedRows(), 1);
  EXPECT_EQ(grid_->Cells(0, 3), "0:3");

  grid_->SetRowCount(2);  // the smallest grid: header and one row
  EXPECT_EQ(grid_->Row(), 1);
}

TEST_F(GridTest, CodeSelectsSilentlyAndRowSelectSpansAllColumns) {
  // The rectangle is left, top, right, bottom. Column 2 alone is asked for, and row selection
  // widens it to columns 0 to 5.
  grid_->SetSelection({2, 3, 2, 3});
  EXPECT_EQ(grid_->Selection(), (TGridRect{0, 3, 5, 3}));
  EXPECT_EQ(grid_->Row(), 3);
  grid_->SetRow(2);
  EXPECT_EQ(grid_->Selection(), (TGridRect{0, 2, 5, 2}));
  EXPECT_EQ(clicks_, 0);

  EXPECT_THROW(grid_->SetSelection({0, 0, 5, 0}), EInvalidGridOperation);  // the header
  EXPECT_THROW(grid_->SetRow(4), EInvalidGridOperation);
  EXPECT_EQ(grid_->Row(), 2);

  grid_->SetRow(3);
  // With three rows left the last index is 2, so the selection moves from row 3 to row 2.
  grid_->SetRowCount(3);  // the selected row is cut off: the last row is selected
  EXPECT_EQ(grid_->Selection(), (TGridRect{0, 2, 5, 2}));
}

TEST_F(GridTest, TheUsersSelectionRaisesOnClickEvenForTheSameRow) {
  EXPECT_TRUE(grid_->UserSelectRow(2));
  EXPECT_TRUE(grid_->UserSelectRow(2));
  EXPECT_EQ(grid_->Selection(), (TGridRect{0, 2, 5, 2}));
  EXPECT_EQ(clicks_, 2);

  EXPECT_FALSE(grid_->UserSelectRow(0));  // the fixed header
  EXPECT_FALSE(grid_->UserSelectRow(4));
  // A disabled grid refuses even a row that could otherwise be selected, and column resizing as
  // well.
  grid_->SetEnabled(false);  // the dialog's New state
  EXPECT_FALSE(grid_->UserSelectRow(1));
  EXPECT_FALSE(grid_->UserSetColWidth(0, 99));
  EXPECT_EQ(grid_->Row(), 2);
  EXPECT_EQ(clicks_, 2);
}

TEST_F(GridTest, TheUserResizesColumnsOnlyWithColSizing) {
  EXPECT_TRUE(grid_->UserSetColWidth(1, 200));
  EXPECT_EQ(grid_->ColWidths(1), 200);
  // Clears one flag and leaves the other options set.
  grid_->SetOptions(grid_->Options() & ~goColSizing);
  EXPECT_FALSE(grid_->UserSetColWidth(1, 30));
  EXPECT_EQ(grid_->ColWidths(1), 200);
}

TEST(GridCellTest, WithoutRowSelectTheUserSelectsOneCell) {
  TForm form(nullptr);
  form.Show();
  auto* grid = new TStringGrid(&form);
  grid->SetParent(&form);
  // A new grid has one fixed column and one fixed row, so its first free cell is (1, 1).
  EXPECT_EQ(grid->Selection(), (TGridRect{1, 1, 1, 1}));
  EXPECT_TRUE(grid->UserSelectCell(3, 2));
  EXPECT_EQ(grid->Selection(), (TGridRect{3, 2, 3, 2}));
  EXPECT_FALSE(grid->UserSelectCell(0, 2));  // the fixed column
  grid->SetOptions(grid->Options() | goRowSelect);
  // Switching the option on widens the existing selection at once: row 2 stays, and the columns
  // run from 1, after the fixed one, to 4, the last.
  EXPECT_EQ(grid->Selection(), (TGridRect{1, 2, 4, 2}));
}

}  // namespace
}  // namespace classlib
