/*
 * Holds the state of a grid of strings: cell texts, column widths, row heights, leading fixed
 * columns and rows, and a selected rectangle. Setters that alter the shape or the options store
 * the value, call FitSelection to pull the selection back into the non-fixed area, and then report
 * through Changed(). A user's choice of a cell runs from UserSelectCell through SetSelection to
 * FitSelection. The programmatic calls throw EInvalidGridOperation for a bad index or count, while
 * the User methods return false.
 */
#include "classlib/Grids.h"

#include <algorithm>

namespace classlib {

namespace {

[[noreturn]] void IndexOutOfRange() { throw EInvalidGridOperation("Grid index out of range"); }

}  // namespace

// Starts with 5 by 5 empty texts. cells_ is indexed by row first and column second, the reverse of
// the (col, row) order of the methods.
TStringGrid::TStringGrid(TComponent* owner)
    : TWinControl(owner),
      cells_(5, std::vector<std::string>(5)),
      col_widths_(5, default_col_width_),
      row_heights_(5, default_row_height_) {}

void TStringGrid::SetColCount(int count) {
  if (count == col_count_) return;
  // At least one column has to stay outside the fixed ones, because FitSelection clamps to
  // fixed_cols_ .. col_count_ - 1 and std::clamp needs a lower bound no greater than the upper.
  // With 2 fixed columns the smallest accepted count is 3.
  if (count < fixed_cols_ + 1) {
    throw EInvalidGridOperation("Fixed column count must be less than column count");
  }
  // Shrinking drops the texts and widths on the right for good; growing adds empty texts and
  // columns of the default width.
  for (auto& row : cells_) row.resize(static_cast<std::size_t>(count));
  col_widths_.resize(static_cast<std::size_t>(count), default_col_width_);
  col_count_ = count;
  FitSelection();
  Changed();
}

void TStringGrid::SetRowCount(int count) {
  if (count == RowCount()) return;
  if (count < fixed_rows_ + 1) {
    throw EInvalidGridOperation("Fixed row count must be less than row count");
  }
  // New rows are created with col_count_ texts, so the table stays rectangular and Cells can index
  // it after checking the bounds once.
  cells_.resize(static_cast<std::size_t>(count),
                std::vector<std::string>(static_cast<std::size_t>(col_count_)));
  row_heights_.resize(static_cast<std::size_t>(count), default_row_height_);
  FitSelection();
  Changed();
}

void TStringGrid::SetFixedCols(int count) {
  if (count == fixed_cols_) return;
  if (count < 0 || count >= col_count_) {
    throw EInvalidGridOperation("Fixed column count must be less than column count");
  }
  fixed_cols_ = count;
  FitSelection();
  Changed();
}

void TStringGrid::SetFixedRows(int count) {
  if (count == fixed_rows_) return;
  if (count < 0 || count >= RowCount()) {
    throw EInvalidGridOperation("Fixed row count must be less than row count");
  }
  fixed_rows_ = count;
  FitSelection();
  Changed();
}

// Also overwrites widths set one by one through SetColWidth. There is no early return for an equal
// value, since single columns may still differ from the default.
void TStringGrid::SetDefaultColWidth(int width) {
  default_col_width_ = width;
  std::fill(col_widths_.begin(), col_widths_.end(), width);
  Changed();
}

void TStringGrid::SetDefaultRowHeight(int height) {
  default_row_height_ = height;
  std::fill(row_heights_.begin(), row_heights_.end(), height);
  Changed();
}

int TStringGrid::ColWidths(int col) const {
  if (col < 0 || col >= col_count_) IndexOutOfRange();
  return col_widths_[static_cast<std::size_t>(col)];
}

void TStringGrid::SetColWidth(int col, int width) {
  if (col < 0 || col >= col_count_) IndexOutOfRange();
  int& stored = col_widths_[static_cast<std::size_t>(col)];
  if (stored == width) return;
  stored = width;
  Changed();
}

int TStringGrid::RowHeights(int row) const {
  if (row < 0 || row >= RowCount()) IndexOutOfRange();
  return row_heights_[static_cast<std::size_t>(row)];
}

void TStringGrid::SetRowHeight(int row, int height) {
  if (row < 0 || row >= RowCount()) IndexOutOfRange();
  int& stored = row_heights_[static_cast<std::size_t>(row)];
  if (stored == height) return;
  stored = height;
  Changed();
}

void TStringGrid::CheckCell(int col, int row) const {
  if (col < 0 || col >= col_count_ || row < 0 || row >= RowCount()) IndexOutOfRange();
}

// The reference points into cells_, so a later SetCell changes the text it shows, and a change of
// the row or column count may invalidate it.
const std::string& TStringGrid::Cells(int col, int row) const {
  CheckCell(col, row);
  return cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
}

void TStringGrid::SetCell(int col, int row, const std::string& text) {
  CheckCell(col, row);
  std::string& cell = cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
  if (cell == text) return;
  cell = text;
  Changed();
}

void TStringGrid::SetOptions(TGridOptions options) {
  if (options == options_) return;
  options_ = options;
  FitSelection();
  Changed();
}

// Clamps each edge to the non-fixed cells. With 1 fixed column and the count cut from 5 to 3, a
// selection at column 4 moves to clamp(4, 1, 2) = 2; goRowSelect then widens it to columns 1 to 2.
// Callers report the change themselves.
void TStringGrid::FitSelection() {
  auto col = [this](int c) { return std::clamp(c, fixed_cols_, col_count_ - 1); };
  auto row = [this](int r) { return std::clamp(r, fixed_rows_, RowCount() - 1); };
  TGridRect fitted{col(selection_.Left), row(selection_.Top), col(selection_.Right),
                   row(selection_.Bottom)};
  if ((options_ & goRowSelect) != 0) {
    fitted.Left = fixed_cols_;
    fitted.Right = col_count_ - 1;
  }
  selection_ = fitted;
}

void TStringGrid::SetSelection(const TGridRect& rect) {
  if (rect.Left > rect.Right || rect.Top > rect.Bottom || rect.Left < fixed_cols_ ||
      rect.Right >= col_count_ || rect.Top < fixed_rows_ || rect.Bottom >= RowCount()) {
    IndexOutOfRange();
  }
  // The comparison comes after FitSelection: under goRowSelect, another cell of the selected row
  // widens to the same rectangle and causes no Changed().
  TGridRect before = selection_;
  selection_ = rect;
  FitSelection();
  if (selection_ != before) Changed();
}

void TStringGrid::SetRow(int row) { SetSelection({Col(), row, Col(), row}); }

void TStringGrid::SetCol(int col) { SetSelection({col, Row(), col, Row()}); }

// Tests the range itself, so that a cell outside it gives false and not the exception of
// SetSelection. Click() follows even when the selection stays the same.
bool TStringGrid::UserSelectCell(int col, int row) {
  if (!Usable()) return false;
  if (col < fixed_cols_ || col >= col_count_ || row < fixed_rows_ || row >= RowCount()) {
    return false;
  }
  SetSelection({col, row, col, row});
  Click();
  return true;
}

const char* TStringGrid::SelectRowRefusal(int row) const {
  if (const char* refusal = InputRefusal()) return refusal;
  return row >= 0 && row < fixed_rows_ ? "fixed row" : nullptr;
}

bool TStringGrid::UserSelectRow(int row) { return UserSelectCell(Col(), row); }

bool TStringGrid::UserSetColWidth(int col, int width) {
  // Fixed columns can be resized too, as the range starts at 0. A negative width is stored as 0.
  if (!Usable() || (options_ & goColSizing) == 0 || col < 0 || col >= col_count_) return false;
  SetColWidth(col, std::max(0, width));
  return true;
}

}  // namespace classlib
