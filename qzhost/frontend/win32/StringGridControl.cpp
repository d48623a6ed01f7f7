// A TStringGrid as a list view in report mode with whole-row selection and grid lines: a column
// per grid column (the first fixed row as the header's titles, the grid's column widths), a
// list item per row below the fixed rows, the grid's selected rows selected and its current row
// focused. Its user's row selection (a click also on the selected row) is the grid's
// UserSelectRow, a column sized in the header its UserSetColWidth.
//
// The header's cells and the rows' cells are drawn as a string grid draws its cells (custom
// draw), not as the list view would: the text from a small inset at the cell's left (centred
// in the cell's height), clipped at the cell's edges, never shortened with an ellipsis; the
// header's cells raised as a grid's fixed cells are. The header's custom drawing goes to the list
// view, its parent window, which is subclassed for it.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <string>

#include "NativeKind.h"
#include "classlib/Grids.h"

namespace qzhost::win32 {

namespace {

// How far right of a cell's left edge a string grid's cell text starts.
constexpr int kTextInset = 2;
constexpr UINT_PTR kHeaderDrawing = 1;  // the list view's subclass

// A list view's cell text.
void SetCell(HWND list, int item, int column, const std::string& text) {
  LVITEMA cell{};
  cell.iSubItem = column;
  cell.pszText = const_cast<char*>(text.c_str());
  SendMessageA(list, LVM_SETITEMTEXTA, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&cell));
}

// What a list view's cell holds.
std::string CellText(HWND list, int item, int column) {
  char text[1024] = {};
  LVITEMA cell{};
  cell.iSubItem = column;
  cell.pszText = text;
  cell.cchTextMax = sizeof text;
  SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&cell));
  return text;
}

HWND HeaderOf(HWND list) { return reinterpret_cast<HWND>(SendMessageA(list, LVM_GETHEADER, 0, 0)); }

// A font selected into a device context for a scope.
class SelectedFont {
 public:
  SelectedFont(HDC dc, HWND of)
      : dc_(dc),
        old_(SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(of, WM_GETFONT, 0, 0)))) {}
  SelectedFont(const SelectedFont&) = delete;
  SelectedFont& operator=(const SelectedFont&) = delete;
  ~SelectedFont() {
    if (old_ != nullptr) SelectObject(dc_, old_);
  }

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// Draws a cell as a string grid does: cell filled with background, text in colour from the
// inset at its left, vertically centred, clipped to clip (the cell without its edges or grid
// line).
void DrawCell(HDC dc, const RECT& cell, const RECT& clip, const std::string& text,
              COLORREF background, COLORREF colour) {
  SetBkColor(dc, background);
  ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &cell, nullptr, 0, nullptr);
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc, &metrics);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, colour);
  ExtTextOutA(dc, cell.left + kTextInset, (cell.top + cell.bottom - metrics.tmHeight) / 2,
              ETO_CLIPPED, &clip, text.c_str(), static_cast<UINT>(text.size()), nullptr);
}

// The header's NM_CUSTOMDRAW: each item drawn as a string grid's fixed cell.
LRESULT DrawHeaderItem(const NMCUSTOMDRAW& draw) {
  if (draw.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
  if (draw.dwDrawStage != CDDS_ITEMPREPAINT) return CDRF_DODEFAULT;
  HWND header = draw.hdr.hwndFrom;
  char text[256] = {};
  HDITEMA item{};
  item.mask = HDI_TEXT;
  item.pszText = text;
  item.cchTextMax = sizeof text;
  SendMessageA(header, HDM_GETITEMA, draw.dwItemSpec, reinterpret_cast<LPARAM>(&item));
  const SelectedFont font(draw.hdc, header);
  RECT cell = draw.rc;
  RECT inside = cell;
  InflateRect(&inside, -1, -1);
  DrawCell(draw.hdc, cell, inside, text, GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNTEXT));
  DrawEdge(draw.hdc, &cell, BDR_RAISEDINNER, BF_RECT);
  return CDRF_SKIPDEFAULT;
}

// The list view's messages before its own procedure: its header's custom drawing.
LRESULT CALLBACK ListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                          DWORD_PTR /*data*/) {
  if (message == WM_NOTIFY) {
    const auto& header = *reinterpret_cast<const NMHDR*>(lParam);
    if (header.code == NM_CUSTOMDRAW && header.hwndFrom == HeaderOf(list))
      return DrawHeaderItem(reinterpret_cast<const NMCUSTOMDRAW&>(header));
  } else if (message == WM_NCDESTROY) {
    RemoveWindowSubclass(list, ListProc, id);
  }
  return DefSubclassProc(list, message, wParam, lParam);
}

// Draws the list item of a row: its cells where the header's are, in the colours of the
// selection (the list view's, shown also while it is not focused) or of the window.
void DrawRow(HWND list, int index, HDC dc) {
  HWND header = HeaderOf(list);
  RECT row{LVIR_BOUNDS, 0, 0, 0};
  if (!SendMessageA(list, LVM_GETITEMRECT, static_cast<WPARAM>(index),
                    reinterpret_cast<LPARAM>(&row)))
    return;
  const bool selected =
      SendMessageA(list, LVM_GETITEMSTATE, static_cast<WPARAM>(index), LVIS_SELECTED) != 0;
  const bool focused = GetFocus() == list;
  const COLORREF background = !selected ? GetSysColor(COLOR_WINDOW)
                              : focused ? GetSysColor(COLOR_HIGHLIGHT)
                                        : GetSysColor(COLOR_BTNFACE);
  const COLORREF colour = !selected ? GetSysColor(COLOR_WINDOWTEXT)
                          : focused ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                    : GetSysColor(COLOR_BTNTEXT);
  // The header lies where the list is scrolled to.
  POINT origin{0, 0};
  MapWindowPoints(header, list, &origin, 1);
  const SelectedFont font(dc, list);
  const int columns = static_cast<int>(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0));
  for (int c = 0; c < columns; ++c) {
    RECT item{};
    SendMessageA(header, HDM_GETITEMRECT, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&item));
    const RECT cell{item.left + origin.x, row.top, item.right + origin.x, row.bottom};
    // The grid line at the cell's right is not the cell's.
    RECT clip = cell;
    clip.right -= 1;
    DrawCell(dc, cell, clip, CellText(list, index, c), background, colour);
  }
}

}  // namespace

template <>
class NativeOf<classlib::TStringGrid> final : public NativeControl {
 public:
  NativeOf(classlib::TStringGrid& grid, FormSite& site) : NativeControl(grid, site), grid_(grid) {}

 private:
  WindowKind Kind() const override {
    return {WC_LISTVIEWA,
            LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER | WS_TABSTOP,
            WS_EX_CLIENTEDGE};
  }

  void Created() override {
    SendMessageA(window(), LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                 LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    // Removed by the list view's procedure as the window goes.
    SetWindowSubclass(window(), ListProc, kHeaderDrawing, 0);
  }

  // Each list item drawn as a string grid draws its row.
  LRESULT CustomDraw(const NMCUSTOMDRAW& draw) override {
    if (draw.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
    if (draw.dwDrawStage != CDDS_ITEMPREPAINT) return CDRF_DODEFAULT;
    DrawRow(window(), static_cast<int>(draw.dwItemSpec), draw.hdc);
    return CDRF_SKIPDEFAULT;
  }

  void SyncState() override {
    HWND list = window();
    HWND header = HeaderOf(list);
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
      for (int c = 0; c < grid_.ColCount(); ++c)
        if (grid_.Cells(c, r + fixedRows) != CellText(list, r, c))
          SetCell(list, r, c, grid_.Cells(c, r + fixedRows));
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
    HWND header = HeaderOf(list);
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
      for (int c = 0; c < columns; ++c) row.push_back(JsonText(CellText(list, r, c)));
      rows.push_back(row);
    }
    j["columns"] = titles;
    j["widths"] = widths;
    j["rows"] = rows;
    // The header's cells in the window's coordinates, cut to what its client area shows, and
    // the header's font: where and in what a picture of the window shows the header's texts.
    RECT window, client;
    GetWindowRect(list, &window);
    GetClientRect(list, &client);
    MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&client), 2);
    Json cells = Json::array();
    for (int c = 0; c < columns; ++c) {
      RECT item{};
      SendMessageA(header, HDM_GETITEMRECT, static_cast<WPARAM>(c),
                   reinterpret_cast<LPARAM>(&item));
      MapWindowPoints(header, nullptr, reinterpret_cast<POINT*>(&item), 2);
      RECT shown{};
      if (!IntersectRect(&shown, &item, &client))
        shown = {item.left, item.top, item.left, item.top};
      cells.push_back({{"left", shown.left - window.left},
                       {"top", shown.top - window.top},
                       {"right", shown.right - window.left},
                       {"bottom", shown.bottom - window.top}});
    }
    j["headerCells"] = cells;
    LOGFONTA font{};
    GetObjectA(reinterpret_cast<HGDIOBJ>(SendMessageA(header, WM_GETFONT, 0, 0)), sizeof font,
               &font);
    j["headerFont"] = {{"face", JsonText(font.lfFaceName)},
                       {"height", font.lfHeight},
                       {"weight", font.lfWeight},
                       {"italic", font.lfItalic != 0}};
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
