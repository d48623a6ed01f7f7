#include "classlib/Grids.h"

#include <algorithm>

namespace classlib {

namespace {

[[noreturn]] void IndexOutOfRange() { throw EInvalidGridOperation("Grid index out of range"); }

}  // namespace

TStringGrid::TStringGrid(TComponent* owner)
    : TWinControl(owner),
      cells_(5, std::vector<std::string>(5)),
      colWidths_(5, defaultColWidth_),
      rowHeights_(5, defaultRowHeight_) {}

void TStringGrid::SetColCount(int count) {
  if (count == colCount_) return;
  if (count < fixedCols_ + 1) {
    throw EInvalidGridOperation("Fixed column count must be less than column count");
  }
  for (auto& row : cells_) row.resize(static_cast<std::size_t>(count));
  colWidths_.resize(static_cast<std::size_t>(count), defaultColWidth_);
  colCount_ = count;
  FitSelection();
  Changed();
}

void TStringGrid::SetRowCount(int count) {
  if (count == RowCount()) return;
  if (count < fixedRows_ + 1) {
    throw EInvalidGridOperation("Fixed row count must be less than row count");
  }
  cells_.resize(static_cast<std::size_t>(count),
                std::vector<std::string>(static_cast<std::size_t>(colCount_)));
  rowHeights_.resize(static_cast<std::size_t>(count), defaultRowHeight_);
  FitSelection();
  Changed();
}

void TStringGrid::SetFixedCols(int count) {
  if (count == fixedCols_) return;
  if (count < 0 || count >= colCount_) {
    throw EInvalidGridOperation("Fixed column count must be less than column count");
  }
  fixedCols_ = count;
  FitSelection();
  Changed();
}

void TStringGrid::SetFixedRows(int count) {
  if (count == fixedRows_) return;
  if (count < 0 || count >= RowCount()) {
    throw EInvalidGridOperation("Fixed row count must be less than row count");
  }
  fixedRows_ = count;
  FitSelection();
  Changed();
}

void TStringGrid::SetDefaultColWidth(int width) {
  defaultColWidth_ = width;
  std::fill(colWidths_.begin(), colWidths_.end(), width);
  Changed();
}

void TStringGrid::SetDefaultRowHeight(int height) {
  defaultRowHeight_ = height;
  std::fill(rowHeights_.begin(), rowHeights_.end(), height);
  Changed();
}

int TStringGrid::ColWidths(int col) const {
  if (col < 0 || col >= colCount_) IndexOutOfRange();
  return colWidths_[static_cast<std::size_t>(col)];
}

void TStringGrid::SetColWidth(int col, int width) {
  if (col < 0 || col >= colCount_) IndexOutOfRange();
  int& stored = colWidths_[static_cast<std::size_t>(col)];
  if (stored == width) return;
  stored = width;
  Changed();
}

int TStringGrid::RowHeights(int row) const {
  if (row < 0 || row >= RowCount()) IndexOutOfRange();
  return rowHeights_[static_cast<std::size_t>(row)];
}

void TStringGrid::SetRowHeight(int row, int height) {
  if (row < 0 || row >= RowCount()) IndexOutOfRange();
  int& stored = rowHeights_[static_cast<std::size_t>(row)];
  if (stored == height) return;
  stored = height;
  Changed();
}

void TStringGrid::CheckCell(int col, int row) const {
  if (col < 0 || col >= colCount_ || row < 0 || row >= RowCount()) IndexOutOfRange();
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

void TStringGrid::FitSelection() {
  auto col = [this](int c) { return std::clamp(c, fixedCols_, colCount_ - 1); };
  auto row = [this](int r) { return std::clamp(r, fixedRows_, RowCount() - 1); };
  TGridRect fitted{col(selection_.Left), row(selection_.Top), col(selection_.Right),
                   row(selection_.Bottom)};
  if ((options_ & goRowSelect) != 0) {
    fitted.Left = fixedCols_;
    fitted.Right = colCount_ - 1;
  }
  selection_ = fitted;
}

void TStringGrid::SetSelection(const TGridRect& rect) {
  if (rect.Left > rect.Right || rect.Top > rect.Bottom || rect.Left < fixedCols_ ||
      rect.Right >= colCount_ || rect.Top < fixedRows_ || rect.Bottom >= RowCount()) {
    IndexOutOfRange();
  }
  TGridRect before = selection_;
  selection_ = rect;
  FitSelection();
  if (selection_ != before) Changed();
}

void TStringGrid::SetRow(int row) { SetSelection({Col(), row, Col(), row}); }

void TStringGrid::SetCol(int col) { SetSelection({col, Row(), col, Row()}); }

bool TStringGrid::UserSelectCell(int col, int row) {
  if (!Usable()) return false;
  if (col < fixedCols_ || col >= colCount_ || row < fixedRows_ || row >= RowCount()) {
    return false;
  }
  SetSelection({col, row, col, row});
  Click();
  return true;
}

const char* TStringGrid::SelectRowRefusal(int row) const {
  if (const char* refusal = InputRefusal()) return refusal;
  return row >= 0 && row < fixedRows_ ? "fixed row" : nullptr;
}

bool TStringGrid::UserSelectRow(int row) { return UserSelectCell(Col(), row); }

bool TStringGrid::UserSetColWidth(int col, int width) {
  if (!Usable() || (options_ & goColSizing) == 0 || col < 0 || col >= colCount_) return false;
  SetColWidth(col, std::max(0, width));
  return true;
}

}  // namespace classlib
