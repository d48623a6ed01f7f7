// A TStringGrid as a list view in report mode with whole-row selection and grid lines: a column
// per grid column (the first fixed row as the header's titles, the grid's column widths), a
// list item per row below the fixed rows, the grid's selected rows selected and its current row
// focused. Its user's row selection (a click also on the selected row) is the grid's
// UserSelectRow, a column sized in the header its UserSetColWidth.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <string>

#include "NativeKind.h"
#include "classlib/Grids.h"

namespace qzhost::win32 {

namespace {

// A list view's cell text.
void SetCell(HWND list, int item, int column, const std::string& text) {
  LVITEMA cell{};
  cell.iSubItem = column;
  cell.pszText = const_cast<char*>(text.c_str());
  SendMessageA(list, LVM_SETITEMTEXTA, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&cell));
}

}  // namespace

template <>
class NativeOf<classlib::TStringGrid> final : public NativeControl {
 public:
  NativeOf(classlib::TStringGrid& grid, FormSite& site) : NativeControl(grid, site), grid_(grid) {}

 private:
  WindowSpec Spec() const override {
    return {WC_LISTVIEWA,
            LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER | WS_TABSTOP,
            WS_EX_CLIENTEDGE};
  }

  void Created() override {
    SendMessageA(window(), LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                 LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  }

  void SyncState() override {
    HWND list = window();
    HWND header = reinterpret_cast<HWND>(SendMessageA(list, LVM_GETHEADER, 0, 0));
    const int fixedRows = grid_.FixedRows();
    // Columns, their header texts (the first fixed row) and widths.
    int columns =
        header != nullptr ? static_cast<int>(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
    while (columns > grid_.ColCount()) SendMessageA(list, LVM_DELETECOLUMN, --columns, 0);
    for (int c = 0; c < grid_.ColCount(); ++c) {
      const std::string& title = fixedRows > 0 ? grid_.Cells(c, 0) : std::string();
      LVCOLUMNA column{};
      column.mask = LVCF_TEXT | LVCF_WIDTH;
      column.pszText = const_cast<char*>(title.c_str());
      column.cx = grid_.ColWidths(c);
      if (c >= columns) {
        SendMessageA(list, LVM_INSERTCOLUMNA, static_cast<WPARAM>(c),
                     reinterpret_cast<LPARAM>(&column));
        ++columns;
      } else {
        SendMessageA(list, LVM_SETCOLUMNA, static_cast<WPARAM>(c),
                     reinterpret_cast<LPARAM>(&column));
      }
    }
    // One list item per row below the fixed rows.
    const int rows = std::max(0, grid_.RowCount() - fixedRows);
    int items = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    while (items > rows) SendMessageA(list, LVM_DELETEITEM, static_cast<WPARAM>(--items), 0);
    for (; items < rows; ++items) {
      LVITEMA item{};
      item.mask = LVIF_TEXT;
      item.iItem = items;
      item.pszText = const_cast<char*>("");
      SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    }
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < grid_.ColCount(); ++c) {
        char text[1024] = {};
        LVITEMA cell{};
        cell.iSubItem = c;
        cell.pszText = text;
        cell.cchTextMax = sizeof text;
        SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(r),
                     reinterpret_cast<LPARAM>(&cell));
        if (grid_.Cells(c, r + fixedRows) != text)
          SetCell(list, r, c, grid_.Cells(c, r + fixedRows));
      }
    // The selection: the selected rows, the top one focused.
    for (int r = 0; r < rows; ++r) {
      const bool selected =
          r + fixedRows >= grid_.Selection().Top && r + fixedRows <= grid_.Selection().Bottom;
      const UINT want = selected ? LVIS_SELECTED : 0;
      const UINT focus = r + fixedRows == grid_.Row() ? LVIS_FOCUSED : 0;
      const UINT state = static_cast<UINT>(SendMessageA(
          list, LVM_GETITEMSTATE, static_cast<WPARAM>(r), LVIS_SELECTED | LVIS_FOCUSED));
      if (state != (want | focus)) {
        LVITEMA item{};
        item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        item.state = want | focus;
        SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(r),
                     reinterpret_cast<LPARAM>(&item));
      }
    }
    if (grid_.Row() - fixedRows >= 0)
      SendMessageA(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(grid_.Row() - fixedRows), FALSE);
  }

  void Notify(const NMHDR& header) override {
    if (header.code == NM_SETFOCUS) {
      TookFocus();
    } else if (header.code == LVN_ITEMCHANGED && !site().syncing()) {
      const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
      if ((change.uChanged & LVIF_STATE) != 0 && (change.uNewState & LVIS_SELECTED) != 0 &&
          (change.uOldState & LVIS_SELECTED) == 0 && change.iItem >= 0) {
        const int row = change.iItem + grid_.FixedRows();
        selectedByUser_ = true;
        if (row != grid_.Row()) Dispatch([&] { grid_.UserSelectRow(row); });
        site().Sync(*this);
      }
    } else if (header.code == NM_CLICK && !site().syncing()) {
      // A click on the row that is selected already selects it again, as the grid's click does.
      const auto& click = reinterpret_cast<const NMITEMACTIVATE&>(header);
      if (!selectedByUser_ && click.iItem >= 0 && click.iItem + grid_.FixedRows() == grid_.Row()) {
        const int row = grid_.Row();
        Dispatch([&] { grid_.UserSelectRow(row); });
      }
      selectedByUser_ = false;
    }
  }

  // The header sends the end of a column's sizing.
  void NotifyFromChild(const NMHDR& header) override {
    if (site().syncing() || (header.code != HDN_ENDTRACKA && header.code != HDN_ENDTRACKW)) return;
    const auto& track = reinterpret_cast<const NMHEADERA&>(header);
    if (track.pitem != nullptr && (track.pitem->mask & HDI_WIDTH) != 0) {
      const int col = track.iItem;
      const int width = track.pitem->cxy;
      Dispatch([&] { grid_.UserSetColWidth(col, width); });
    }
  }

  Json Describe() const override {
    Json j = NativeControl::Describe();
    HWND list = window();
    HWND header = reinterpret_cast<HWND>(SendMessageA(list, LVM_GETHEADER, 0, 0));
    const int columns = static_cast<int>(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0));
    Json titles = Json::array(), widths = Json::array(), rows = Json::array();
    for (int c = 0; c < columns; ++c) {
      char text[256] = {};
      LVCOLUMNA column{};
      column.mask = LVCF_TEXT | LVCF_WIDTH;
      column.pszText = text;
      column.cchTextMax = sizeof text;
      SendMessageA(list, LVM_GETCOLUMNA, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&column));
      titles.push_back(JsonText(text));
      widths.push_back(column.cx);
    }
    const int count = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    for (int r = 0; r < count; ++r) {
      Json row = Json::array();
      for (int c = 0; c < columns; ++c) {
        char text[1024] = {};
        LVITEMA cell{};
        cell.iSubItem = c;
        cell.pszText = text;
        cell.cchTextMax = sizeof text;
        SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(r),
                     reinterpret_cast<LPARAM>(&cell));
        row.push_back(JsonText(text));
      }
      rows.push_back(row);
    }
    j["columns"] = titles;
    j["widths"] = widths;
    j["rows"] = rows;
    j["selected"] = SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED);
    j["fullRowSelect"] =
        (SendMessageA(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_FULLROWSELECT) != 0;
    return j;
  }

  // "row INDEX": a click in the first cell of the row INDEX below the fixed rows.
  void Input(const std::string& action, const std::string& arg) override {
    if (action != "row") return NativeControl::Input(action, arg);
    const int index = std::stoi(arg);
    RECT cell{LVIR_BOUNDS, 0, 0, 0};
    SendMessageA(window(), LVM_GETITEMRECT, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(&cell));
    const LPARAM at = MAKELPARAM(cell.left + 4, (cell.top + cell.bottom) / 2);
    SendMessageA(window(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(window(), WM_LBUTTONUP, 0, at);
  }

  classlib::TStringGrid& grid_;
  bool selectedByUser_ = false;  // a row change came with the click being handled
};

template std::unique_ptr<NativeControl> MakeNative<classlib::TStringGrid>(classlib::TControl&,
                                                                          FormSite&);

}  // namespace qzhost::win32
