// String grids: a table of texts with fixed (header) rows and columns and a selection.
//
// The grid owns its cells. Changing ColCount or RowCount keeps every cell that is still inside
// the grid; cells cut off are dropped, so a row or column that is added again starts empty.
// The selection is always a rectangle of non-fixed cells: code sets it without raising
// anything (SetSelection, SetRow, SetCol); the user's selection (UserSelectCell,
// UserSelectRow) raises OnClick, also when it selects what was already selected.
#pragma once

#include "classlib/Api.h"

#include <string>
#include <vector>

#include "classlib/Controls.h"

namespace classlib {

class CLASSLIB_API EInvalidGridOperation : public Exception {
 public:
  using Exception::Exception;
};

enum TGridOption : unsigned {
  goFixedVertLine = 1u << 0,  // lines between the fixed cells
  goFixedHorzLine = 1u << 1,
  goVertLine = 1u << 2,  // lines between the other cells
  goHorzLine = 1u << 3,
  goRangeSelect = 1u << 4,  // the user may select more than one cell
  goDrawFocusSelected = 1u << 5,
  goRowSizing = 1u << 6,
  goColSizing = 1u << 7,  // the user may resize columns
  goRowMoving = 1u << 8,
  goColMoving = 1u << 9,
  goEditing = 1u << 10,  // the user may edit cells
  goTabs = 1u << 11,
  goRowSelect = 1u << 12,  // whole rows are selected
  goAlwaysShowEditor = 1u << 13,
  goThumbTracking = 1u << 14,
};
using TGridOptions = unsigned;  // a set of TGridOption
inline constexpr TGridOptions kDefaultGridOptions =
    goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect;

// Columns Left to Right and rows Top to Bottom, all included.
struct CLASSLIB_API TGridRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  bool operator==(const TGridRect&) const = default;
};

class CLASSLIB_API TStringGrid : public TWinControl {
 public:
  // A grid of 5 x 5 cells, one fixed row and one fixed column, the first non-fixed cell
  // selected.
  explicit TStringGrid(TComponent* owner);
  std::string ClassName() const override { return "TStringGrid"; }

  int ColCount() const { return colCount_; }
  int RowCount() const { return static_cast<int>(cells_.size()); }
  // Resize the grid, keeping the cells inside it; new columns take DefaultColWidth, new rows
  // DefaultRowHeight. The selection moves onto the last column or row when it was cut off.
  // Throw EInvalidGridOperation, changing nothing, when fewer than FixedCols + 1 columns
  // (FixedRows + 1 rows) would be left.
  void SetColCount(int count);
  void SetRowCount(int count);
  int FixedCols() const { return fixedCols_; }
  int FixedRows() const { return fixedRows_; }
  // Throw EInvalidGridOperation, changing nothing, for a negative count or one that leaves no
  // non-fixed column (row). The selection moves off cells that became fixed.
  void SetFixedCols(int count);
  void SetFixedRows(int count);

  int DefaultColWidth() const { return defaultColWidth_; }
  int DefaultRowHeight() const { return defaultRowHeight_; }
  // Set the default and the width (height) of every column (row).
  void SetDefaultColWidth(int width);
  void SetDefaultRowHeight(int height);
  // Throw EInvalidGridOperation for an index outside the grid.
  int ColWidths(int col) const;
  void SetColWidth(int col, int width);
  int RowHeights(int row) const;
  void SetRowHeight(int row, int height);

  // The text of a cell. Throw EInvalidGridOperation for a cell outside the grid.
  const std::string& Cells(int col, int row) const;
  void SetCell(int col, int row, const std::string& text);

  TGridOptions Options() const { return options_; }
  // With goRowSelect the selection widens to whole rows.
  void SetOptions(TGridOptions options);

  const TGridRect& Selection() const { return selection_; }
  // Selects rect (with goRowSelect: its rows, across all non-fixed columns). Raises nothing.
  // Throws EInvalidGridOperation, changing nothing, for a rect that is empty or not inside the
  // non-fixed cells.
  void SetSelection(const TGridRect& rect);
  // The selected row and column: the top left of the selection.
  int Row() const { return selection_.Top; }
  int Col() const { return selection_.Left; }
  // Select the one cell (row) at Col() and row, or at col and Row(), as SetSelection.
  void SetRow(int row);
  void SetCol(int col);

  // The user selects the cell at col, row with the mouse or the keyboard (with goRowSelect:
  // the whole row), then OnClick is raised. Returns false, changing nothing, while the grid
  // is not Usable or for a fixed cell or one outside the grid.
  bool UserSelectCell(int col, int row);
  // As UserSelectCell for the current column.
  bool UserSelectRow(int row);
  // Why the user cannot select row, a row of the grid: InputRefusal(), else "fixed row" for a
  // fixed one; null when they can.
  const char* SelectRowRefusal(int row) const;
  // The user drags a column's edge: the column takes width (at least 0). Returns false,
  // changing nothing, while not Usable, without goColSizing, or for a column outside the grid.
  bool UserSetColWidth(int col, int width);

 private:
  void CheckCell(int col, int row) const;
  // Moves the selection into the non-fixed cells; widens it to whole rows with goRowSelect.
  // The caller tells the native view.
  void FitSelection();

  int colCount_ = 5;
  int fixedCols_ = 1;
  int fixedRows_ = 1;
  int defaultColWidth_ = 64;
  int defaultRowHeight_ = 24;
  std::vector<std::vector<std::string>> cells_;  // [row][col]
  std::vector<int> colWidths_;
  std::vector<int> rowHeights_;
  TGridOptions options_ = kDefaultGridOptions;
  TGridRect selection_{1, 1, 1, 1};
};

}  // namespace classlib
