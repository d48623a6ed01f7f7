#include "FormWindow.h"

#include <commctrl.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <stdexcept>

#include "classlib/Buttons.h"
#include "classlib/ExtCtrls.h"
#include "classlib/Grids.h"
#include "classlib/Panel.h"
#include "classlib/StdCtrls.h"

namespace qzhost::win32 {

namespace {

using classlib::TControl;

constexpr char kFormClass[] = "QzHostForm";
constexpr char kContainerClass[] = "QzHostPanel";
constexpr char kImageClass[] = "QzHostImage";
// The dialog font of the forms: their design font (a form's own font is design-only in the
// class library).
constexpr int kFontHeight = -14;
constexpr char kFontName[] = "MS Sans Serif";

FormWindow* OwnerOf(HWND window) {
  return reinterpret_cast<FormWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

LRESULT CALLBACK ContainerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (FormWindow* owner = OwnerOf(window))
    return owner->HandleContainer(window, message, wParam, lParam);
  return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT CALLBACK ImageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (FormWindow* owner = OwnerOf(window))
    return owner->HandleImage(window, message, wParam, lParam);
  return DefWindowProcA(window, message, wParam, lParam);
}

// 0x00BBGGRR of a system colour as the bitmaps' 0x00RRGGBB.
std::uint32_t SystemRgb(int index) {
  const COLORREF c = GetSysColor(index);
  return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

// Draws the part of bitmap from column srcX, srcWidth wide, into dst (stretched when sizes
// differ). With transparent, the colour of the part's bottom-left pixel shows background.
void DrawBitmap(HDC dc, const classlib::TBitmap& bitmap, int srcX, int srcWidth, RECT dst,
                bool transparent, std::uint32_t background, bool greyed = false) {
  const int height = bitmap.Height();
  if (bitmap.Empty() || srcWidth <= 0) return;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(srcWidth) * height);
  const std::uint32_t clear = bitmap.Pixel(srcX, height - 1);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < srcWidth; ++x) {
      std::uint32_t p = bitmap.Pixel(srcX + x, y);
      if (transparent && p == clear) {
        p = background;
      } else if (greyed) {
        const std::uint32_t grey =
            (((p >> 16) & 0xFF) * 3 + ((p >> 8) & 0xFF) * 6 + (p & 0xFF)) / 10 / 2 + 96;
        p = (grey << 16) | (grey << 8) | grey;
      }
      pixels[static_cast<std::size_t>(y) * srcWidth + x] = p;
    }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = srcWidth;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  StretchDIBits(dc, dst.left, dst.top, dst.right - dst.left, dst.bottom - dst.top, 0, 0, srcWidth,
                height, pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY);
}

HFONT MakeFont(const std::string& name, int height, unsigned style) {
  return CreateFontA(height, 0, 0, 0, (style & classlib::fsBold) != 0 ? FW_BOLD : FW_NORMAL,
                     (style & classlib::fsItalic) != 0, (style & classlib::fsUnderline) != 0,
                     (style & classlib::fsStrikeOut) != 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                     name.c_str());
}

std::string WindowText(HWND window) {
  const int length = GetWindowTextLengthA(window);
  std::string text(static_cast<std::size_t>(std::max(length, 0)) + 1, '\0');
  const int got = GetWindowTextA(window, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(std::max(got, 0)));
  return text;
}

void SetText(HWND window, const std::string& text) {
  if (WindowText(window) != text) SetWindowTextA(window, text.c_str());
}

// A list view's cell text.
void SetCell(HWND list, int item, int column, const std::string& text) {
  LVITEMA cell{};
  cell.iSubItem = column;
  cell.pszText = const_cast<char*>(text.c_str());
  SendMessageA(list, LVM_SETITEMTEXTA, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&cell));
}

// The height of the control's window: a combo box's holds its dropped list too, while the
// closed box keeps the design height.
int WindowHeight(const TControl& control) {
  if (const auto* combo = dynamic_cast<const classlib::TComboBox*>(&control))
    return control.Height() + combo->ItemHeight() * std::max(1, combo->DropDownCount()) + 4;
  return control.Height();
}

}  // namespace

void RegisterFormWindowClasses() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  const HINSTANCE instance = GetModuleHandleA(nullptr);
  for (const char* name : {kFormClass, kContainerClass}) {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = ContainerProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = name;
    RegisterClassExA(&windowClass);
  }
  WNDCLASSEXA image{};
  image.cbSize = sizeof image;
  image.style = CS_HREDRAW | CS_VREDRAW;
  image.lpfnWndProc = ImageProc;
  image.hInstance = instance;
  image.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  image.lpszClassName = kImageClass;
  RegisterClassExA(&image);
}

FormWindow::FormWindow(classlib::TCustomForm& form, HWND owner) : form_(form) {
  RegisterFormWindowClasses();
  font_ = MakeFont(kFontName, kFontHeight, 0);
  DWORD style = WS_POPUP | WS_CLIPCHILDREN;
  DWORD exStyle = WS_EX_CONTROLPARENT;
  switch (form.BorderStyle()) {
    case classlib::TFormBorderStyle::bsNone:
      break;
    case classlib::TFormBorderStyle::bsDialog:
      style |= WS_CAPTION | WS_SYSMENU;
      exStyle |= WS_EX_DLGMODALFRAME;
      break;
    case classlib::TFormBorderStyle::bsToolWindow:
      style |= WS_CAPTION | WS_SYSMENU;
      exStyle |= WS_EX_TOOLWINDOW;
      break;
    case classlib::TFormBorderStyle::bsSingle:
      style |= WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
      break;
    case classlib::TFormBorderStyle::bsSizeable:
      style |= WS_OVERLAPPEDWINDOW;
      break;
  }
  // The client area is the form's; the frame is what this system's windows have.
  RECT frame{0, 0, form.ClientWidth(), form.ClientHeight()};
  AdjustWindowRectEx(&frame, style, FALSE, exStyle);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  int left = form.Left();
  int top = form.Top();
  if (form.Position() == classlib::TPosition::poScreenCenter) {
    left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  }
  window_ = CreateWindowExA(exStyle, kFormClass, form.Caption().c_str(), style, left, top, width,
                            height, owner, nullptr, GetModuleHandleA(nullptr), nullptr);
  SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  ++syncing_;
  CreateChildren(form, window_);
  --syncing_;
  form.SetNative(this);
  ShowWindow(window_, SW_SHOWNORMAL);
  SetForegroundWindow(window_);
  UpdateWindow(window_);
  SyncFocus();
}

FormWindow::~FormWindow() {
  form_.SetNative(nullptr);
  for (const auto& view : views_) view->control.SetNative(nullptr);
  SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
  for (const auto& view : views_)
    if (view->kind == Kind::kPanel || view->kind == Kind::kGroupBox || view->kind == Kind::kImage)
      SetWindowLongPtrA(view->window, GWLP_USERDATA, 0);
  DestroyWindow(window_);
  for (const auto& view : views_)
    if (view->font != nullptr) DeleteObject(view->font);
  DeleteObject(font_);
}

void FormWindow::CreateChildren(classlib::TWinControl& parent, HWND parentWindow) {
  // In tab order, so that the windows' order is the focus order.
  std::vector<TControl*> children;
  for (int i = 0; i < parent.ControlCount(); ++i) children.push_back(parent.Control(i));
  std::stable_sort(children.begin(), children.end(), [](TControl* a, TControl* b) {
    auto order = [](TControl* c) {
      auto* w = dynamic_cast<classlib::TWinControl*>(c);
      return w == nullptr || w->TabOrder() < 0 ? 1 << 30 : w->TabOrder();
    };
    return order(a) < order(b);
  });
  for (TControl* child : children)
    if (ViewOf(child) == nullptr) CreateView(*child, parentWindow);
}

void FormWindow::CreateView(TControl& control, HWND parentWindow) {
  Kind kind = Kind::kOther;
  const char* windowClass = kContainerClass;
  DWORD style = WS_CHILD | WS_CLIPSIBLINGS;
  DWORD exStyle = 0;
  const int height = WindowHeight(control);
  if (dynamic_cast<classlib::TPanel*>(&control) != nullptr) {
    kind = Kind::kPanel;
    exStyle = WS_EX_CONTROLPARENT;
  } else if (dynamic_cast<classlib::TGroupBox*>(&control) != nullptr) {
    kind = Kind::kGroupBox;
    exStyle = WS_EX_CONTROLPARENT;
  } else if (auto* label = dynamic_cast<classlib::TLabel*>(&control)) {
    kind = Kind::kLabel;
    windowClass = "STATIC";
    style |= label->Alignment() == classlib::TAlignment::taCenter         ? SS_CENTER
             : label->Alignment() == classlib::TAlignment::taRightJustify ? SS_RIGHT
             : label->WordWrap()                                          ? SS_LEFT
                                                                          : SS_LEFTNOWORDWRAP;
    if (!label->ShowAccelChar()) style |= SS_NOPREFIX;
  } else if (dynamic_cast<classlib::TBitBtn*>(&control) != nullptr) {
    kind = Kind::kBitBtn;
    windowClass = "BUTTON";
    style |= BS_OWNERDRAW | WS_TABSTOP;
  } else if (auto* button = dynamic_cast<classlib::TButton*>(&control)) {
    kind = Kind::kButton;
    windowClass = "BUTTON";
    style |= (button->Default() ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | BS_NOTIFY | WS_TABSTOP;
  } else if (auto* edit = dynamic_cast<classlib::TEdit*>(&control)) {
    kind = Kind::kEdit;
    windowClass = "EDIT";
    style |= ES_AUTOHSCROLL | WS_TABSTOP | (edit->ReadOnly() ? ES_READONLY : 0);
    exStyle = WS_EX_CLIENTEDGE;
  } else if (auto* check = dynamic_cast<classlib::TCheckBox*>(&control)) {
    kind = Kind::kCheckBox;
    windowClass = "BUTTON";
    style |= BS_CHECKBOX | BS_NOTIFY | WS_TABSTOP |
             (check->Alignment() == classlib::TAlignment::taLeftJustify ? BS_LEFTTEXT : 0);
  } else if (auto* combo = dynamic_cast<classlib::TComboBox*>(&control)) {
    kind = Kind::kCombo;
    windowClass = "COMBOBOX";
    style |= WS_VSCROLL | WS_TABSTOP | CBS_AUTOHSCROLL |
             (combo->Style() == classlib::TComboBoxStyle::csDropDownList ? CBS_DROPDOWNLIST
                                                                         : CBS_DROPDOWN);
    (void)combo;
  } else if (dynamic_cast<classlib::TStringGrid*>(&control) != nullptr) {
    kind = Kind::kGrid;
    windowClass = WC_LISTVIEWA;
    style |= LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER | WS_TABSTOP;
    exStyle = WS_EX_CLIENTEDGE;
  } else if (dynamic_cast<classlib::TImage*>(&control) != nullptr) {
    kind = Kind::kImage;
    windowClass = kImageClass;
  }
  auto view = std::make_unique<View>(*this, control, kind);
  view->window = CreateWindowExA(exStyle, windowClass, control.Text().c_str(), style,
                                 control.Left(), control.Top(), control.Width(), height,
                                 parentWindow, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (view->window == nullptr) return;
  if (kind == Kind::kPanel || kind == Kind::kGroupBox || kind == Kind::kImage)
    SetWindowLongPtrA(view->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SendMessageA(view->window, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  if (kind == Kind::kGrid) {
    SendMessageA(view->window, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                 LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  } else if (kind == Kind::kCombo) {
    // The closed box as high as designed.
    SendMessageA(view->window, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1),
                 std::max(8, control.Height() - 6));
    auto& combo = static_cast<classlib::TComboBox&>(control);
    SendMessageA(view->window, CB_SETITEMHEIGHT, 0, combo.ItemHeight());
  }
  View* raw = view.get();
  byWindow_[raw->window] = raw;
  byControl_[&control] = raw;
  views_.push_back(std::move(view));
  control.SetNative(raw);
  Sync(*raw);
  if (auto* container = dynamic_cast<classlib::TWinControl*>(&control))
    CreateChildren(*container, raw->window);
}

FormWindow::View* FormWindow::ViewOf(HWND window) const {
  const auto it = byWindow_.find(window);
  return it == byWindow_.end() ? nullptr : it->second;
}

FormWindow::View* FormWindow::ViewOf(const TControl* control) const {
  const auto it = byControl_.find(control);
  return it == byControl_.end() ? nullptr : it->second;
}

bool FormWindow::Contains(HWND window) const {
  return window != nullptr && (window == window_ || IsChild(window_, window));
}

void FormWindow::Update() {
  ++syncing_;
  SetText(window_, form_.Caption());
  CreateChildren(form_, window_);
  for (const auto& view : views_)
    if (auto* container = dynamic_cast<classlib::TWinControl*>(&view->control))
      CreateChildren(*container, view->window);
  --syncing_;
  SyncFocus();
}

void FormWindow::SyncFocus() {
  View* view = ViewOf(form_.ActiveControl());
  if (view == nullptr || GetFocus() == view->window || !IsWindowVisible(view->window)) return;
  ++syncing_;
  SetFocus(view->window);
  --syncing_;
}

void FormWindow::Sync(View& view) {
  ++syncing_;
  TControl& control = view.control;
  HWND window = view.window;
  SIZE size{control.Width(), WindowHeight(control)};
  if (view.kind == Kind::kLabel) size = LabelSize(view);
  RECT now;
  GetWindowRect(window, &now);
  MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&now), 2);
  if (now.left != control.Left() || now.top != control.Top() ||
      (view.kind != Kind::kCombo &&
       (now.right - now.left != size.cx || now.bottom - now.top != size.cy)))
    SetWindowPos(window, nullptr, control.Left(), control.Top(), size.cx, size.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  EnableWindow(window, control.Enabled());
  switch (view.kind) {
    case Kind::kLabel: {
      auto& label = static_cast<classlib::TLabel&>(control);
      SetText(window, label.Caption());
      if (!label.ParentFont() && view.font == nullptr) {
        const classlib::TFont& f = label.Font();
        view.font = MakeFont(f.Name, f.Height, f.Style);
      }
      if (view.font != nullptr &&
          reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0)) != view.font)
        SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(view.font), TRUE);
      break;
    }
    case Kind::kButton: {
      auto& button = static_cast<classlib::TButton&>(control);
      SetText(window, button.Caption());
      const LONG style = GetWindowLongA(window, GWL_STYLE);
      const bool isDefault = (style & 0x0F) == BS_DEFPUSHBUTTON;
      if (isDefault != button.Default())
        SendMessageA(window, BM_SETSTYLE, button.Default() ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON,
                     TRUE);
      break;
    }
    case Kind::kBitBtn:
      SetText(window, control.Text());
      InvalidateRect(window, nullptr, TRUE);
      break;
    case Kind::kEdit: {
      auto& edit = static_cast<classlib::TEdit&>(control);
      SetText(window, edit.Text());
      SendMessageA(window, EM_SETREADONLY, edit.ReadOnly(), 0);
      SendMessageA(window, EM_LIMITTEXT, static_cast<WPARAM>(edit.MaxLength()), 0);
      break;
    }
    case Kind::kCheckBox: {
      auto& check = static_cast<classlib::TCheckBox&>(control);
      SetText(window, check.Caption());
      SendMessageA(window, BM_SETCHECK, check.Checked() ? BST_CHECKED : BST_UNCHECKED, 0);
      break;
    }
    case Kind::kCombo:
      SyncCombo(view);
      break;
    case Kind::kGrid:
      SyncGrid(view);
      break;
    case Kind::kPanel:
    case Kind::kGroupBox:
    case Kind::kImage:
      SetText(window, control.Text());
      InvalidateRect(window, nullptr, TRUE);
      break;
    case Kind::kOther:
      break;
  }
  ShowWindow(window, control.Visible() ? SW_SHOWNA : SW_HIDE);
  --syncing_;
}

SIZE FormWindow::LabelSize(View& view) {
  auto& label = static_cast<classlib::TLabel&>(view.control);
  if (!label.AutoSize() || label.WordWrap() || label.Caption().empty())
    return {label.Width(), label.Height()};
  // An auto-sized label is as large as its text in the window's font.
  if (!label.ParentFont() && view.font == nullptr) {
    const classlib::TFont& f = label.Font();
    view.font = MakeFont(f.Name, f.Height, f.Style);
  }
  HDC dc = GetDC(view.window);
  HGDIOBJ old = SelectObject(dc, view.font != nullptr ? view.font : font_);
  RECT r{0, 0, 0, 0};
  DrawTextA(dc, label.Caption().c_str(), -1, &r,
            DT_CALCRECT | DT_SINGLELINE | (label.ShowAccelChar() ? 0 : DT_NOPREFIX));
  SelectObject(dc, old);
  ReleaseDC(view.window, dc);
  return {r.right - r.left, r.bottom - r.top};
}

void FormWindow::SyncCombo(View& view) {
  auto& combo = static_cast<classlib::TComboBox&>(view.control);
  HWND window = view.window;
  const classlib::TStringList& items = combo.Items();
  bool same = SendMessageA(window, CB_GETCOUNT, 0, 0) == items.Count();
  for (int i = 0; same && i < items.Count(); ++i) {
    char text[1024] = {};
    if (SendMessageA(window, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0) >=
        static_cast<LRESULT>(sizeof text))
      same = false;
    else
      same = (SendMessageA(window, CB_GETLBTEXT, static_cast<WPARAM>(i),
                           reinterpret_cast<LPARAM>(text)),
              items[i] == text);
  }
  if (!same) {
    SendMessageA(window, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < items.Count(); ++i)
      SendMessageA(window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(items[i].c_str()));
  }
  if (SendMessageA(window, CB_GETCURSEL, 0, 0) != combo.ItemIndex())
    SendMessageA(window, CB_SETCURSEL, static_cast<WPARAM>(combo.ItemIndex()), 0);
  SetText(window, combo.Text());
}

void FormWindow::SyncGrid(View& view) {
  auto& grid = static_cast<classlib::TStringGrid&>(view.control);
  HWND list = view.window;
  HWND header = reinterpret_cast<HWND>(SendMessageA(list, LVM_GETHEADER, 0, 0));
  const int fixedRows = grid.FixedRows();
  // Columns, their header texts (the first fixed row) and widths.
  int columns =
      header != nullptr ? static_cast<int>(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
  while (columns > grid.ColCount()) SendMessageA(list, LVM_DELETECOLUMN, --columns, 0);
  for (int c = 0; c < grid.ColCount(); ++c) {
    const std::string& title = fixedRows > 0 ? grid.Cells(c, 0) : std::string();
    LVCOLUMNA column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = const_cast<char*>(title.c_str());
    column.cx = grid.ColWidths(c);
    if (c >= columns) {
      SendMessageA(list, LVM_INSERTCOLUMNA, static_cast<WPARAM>(c),
                   reinterpret_cast<LPARAM>(&column));
      ++columns;
    } else {
      SendMessageA(list, LVM_SETCOLUMNA, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&column));
    }
  }
  // One list item per row below the fixed rows.
  const int rows = std::max(0, grid.RowCount() - fixedRows);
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
    for (int c = 0; c < grid.ColCount(); ++c) {
      char text[1024] = {};
      LVITEMA cell{};
      cell.iSubItem = c;
      cell.pszText = text;
      cell.cchTextMax = sizeof text;
      SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(r), reinterpret_cast<LPARAM>(&cell));
      if (grid.Cells(c, r + fixedRows) != text) SetCell(list, r, c, grid.Cells(c, r + fixedRows));
    }
  // The selection: the selected rows, the top one focused.
  for (int r = 0; r < rows; ++r) {
    const bool selected =
        r + fixedRows >= grid.Selection().Top && r + fixedRows <= grid.Selection().Bottom;
    const UINT want = selected ? LVIS_SELECTED : 0;
    const UINT focus = r + fixedRows == grid.Row() ? LVIS_FOCUSED : 0;
    const UINT state = static_cast<UINT>(
        SendMessageA(list, LVM_GETITEMSTATE, static_cast<WPARAM>(r), LVIS_SELECTED | LVIS_FOCUSED));
    if (state != (want | focus)) {
      LVITEMA item{};
      item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
      item.state = want | focus;
      SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(r), reinterpret_cast<LPARAM>(&item));
    }
  }
  if (grid.Row() - fixedRows >= 0)
    SendMessageA(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(grid.Row() - fixedRows), FALSE);
}

void FormWindow::Dispatch(const std::function<void()>& act) { classlib::RunGuarded(act); }

void FormWindow::Command(View& view, UINT code) {
  TControl& control = view.control;
  if (code == BN_SETFOCUS || code == EN_SETFOCUS || code == CBN_SETFOCUS) {
    auto* focused = dynamic_cast<classlib::TWinControl*>(&control);
    if (syncing_ == 0 && focused != nullptr && focused->CanFocus()) form_.SetActiveControl(focused);
    return;
  }
  if (syncing_ != 0) return;
  switch (view.kind) {
    case Kind::kButton:
    case Kind::kBitBtn:
    case Kind::kCheckBox:
      if (code == BN_CLICKED) Dispatch([&] { control.UserClick(); });
      break;
    case Kind::kEdit:
      if (code == EN_CHANGE) {
        const std::string text = WindowText(view.window);
        auto& edit = static_cast<classlib::TEdit&>(control);
        Dispatch([&] { edit.UserType(text); });
        if (ViewOf(&control) != nullptr && edit.Text() != text) Sync(view);
      }
      break;
    case Kind::kCombo: {
      auto& combo = static_cast<classlib::TComboBox&>(control);
      if (code == CBN_EDITCHANGE) {
        const std::string text = WindowText(view.window);
        Dispatch([&] { combo.UserType(text); });
      } else if (code == CBN_SELCHANGE) {
        const int index = static_cast<int>(SendMessageA(view.window, CB_GETCURSEL, 0, 0));
        if (index >= 0 && index != combo.ItemIndex())
          Dispatch([&] { combo.UserSelectItem(index); });
      }
      break;
    }
    default:
      break;
  }
}

LRESULT FormWindow::Notify(const NMHDR& header) {
  View* view = ViewOf(header.hwndFrom);
  if (view == nullptr) {
    // The grid's header control sends column sizing through its list view.
    HWND parent = GetParent(header.hwndFrom);
    view = ViewOf(parent);
    if (view != nullptr && view->kind == Kind::kGrid && syncing_ == 0 &&
        (header.code == HDN_ENDTRACKA || header.code == HDN_ENDTRACKW)) {
      const auto& track = reinterpret_cast<const NMHEADERA&>(header);
      if (track.pitem != nullptr && (track.pitem->mask & HDI_WIDTH) != 0) {
        auto& grid = static_cast<classlib::TStringGrid&>(view->control);
        const int col = track.iItem;
        const int width = track.pitem->cxy;
        Dispatch([&] { grid.UserSetColWidth(col, width); });
      }
    }
    return 0;
  }
  if (view->kind != Kind::kGrid) return 0;
  auto& grid = static_cast<classlib::TStringGrid&>(view->control);
  if (header.code == NM_SETFOCUS) {
    if (syncing_ == 0 && grid.CanFocus()) form_.SetActiveControl(&grid);
  } else if (header.code == LVN_ITEMCHANGED && syncing_ == 0) {
    const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
    if ((change.uChanged & LVIF_STATE) != 0 && (change.uNewState & LVIS_SELECTED) != 0 &&
        (change.uOldState & LVIS_SELECTED) == 0 && change.iItem >= 0) {
      const int row = change.iItem + grid.FixedRows();
      gridSelectedByUser_ = true;
      if (row != grid.Row()) Dispatch([&] { grid.UserSelectRow(row); });
      if (ViewOf(&grid) != nullptr) Sync(*view);
    }
  } else if (header.code == NM_CLICK && syncing_ == 0) {
    // A click on the row that is selected already selects it again, as the grid's click does.
    const auto& click = reinterpret_cast<const NMITEMACTIVATE&>(header);
    if (!gridSelectedByUser_ && click.iItem >= 0 && click.iItem + grid.FixedRows() == grid.Row()) {
      const int row = grid.Row();
      Dispatch([&] { grid.UserSelectRow(row); });
    }
    gridSelectedByUser_ = false;
  }
  return 0;
}

void FormWindow::DrawButton(const DRAWITEMSTRUCT& item) {
  View* view = ViewOf(item.hwndItem);
  if (view == nullptr || view->kind != Kind::kBitBtn) return;
  auto& button = static_cast<classlib::TBitBtn&>(view->control);
  HDC dc = item.hDC;
  RECT r = item.rcItem;
  const bool pushed = (item.itemState & ODS_SELECTED) != 0;
  const bool disabled = (item.itemState & ODS_DISABLED) != 0;
  if (button.Default() && !disabled) {
    FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    InflateRect(&r, -1, -1);
  }
  DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));
  const int offset = pushed ? 1 : 0;
  // The glyph: the normal image, or the disabled one when there is one.
  const classlib::TBitmap& glyph = button.Glyph();
  const int count = std::max(1, button.NumGlyphs());
  const int glyphWidth = glyph.Empty() ? 0 : glyph.Width() / count;
  const int glyphHeight = glyph.Empty() ? 0 : glyph.Height();
  SIZE textSize{0, 0};
  const std::string& caption = button.Caption();
  SelectObject(dc, font_);
  std::string shown;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&' && i + 1 < caption.size()) ++i;
    shown += caption[i];
  }
  if (!shown.empty())
    GetTextExtentPoint32A(dc, shown.c_str(), static_cast<int>(shown.size()), &textSize);
  const int spacing = glyphWidth > 0 && !shown.empty() ? std::max(0, button.Spacing()) : 0;
  const int total = glyphWidth + spacing + textSize.cx;
  int x = r.left + (r.right - r.left - total) / 2 + offset;
  if (glyphWidth > 0) {
    const int image = disabled && count > 1 ? 1 : 0;
    const int y = r.top + (r.bottom - r.top - glyphHeight) / 2 + offset;
    DrawBitmap(dc, glyph, image * glyphWidth, glyphWidth, {x, y, x + glyphWidth, y + glyphHeight},
               true, SystemRgb(COLOR_BTNFACE), disabled && count == 1);
    x += glyphWidth + spacing;
  }
  if (!caption.empty()) {
    SetBkMode(dc, TRANSPARENT);
    RECT text{x, r.top + offset, x + textSize.cx + 2, r.bottom + offset};
    if (disabled) {
      SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
      OffsetRect(&text, 1, 1);
      DrawTextA(dc, caption.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
      OffsetRect(&text, -1, -1);
      SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    } else {
      SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    }
    DrawTextA(dc, caption.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
  }
  if ((item.itemState & ODS_FOCUS) != 0) {
    RECT focus = r;
    InflateRect(&focus, -4, -4);
    DrawFocusRect(dc, &focus);
  }
}

void FormWindow::PaintContainer(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT r;
  GetClientRect(window, &r);
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  View* view = ViewOf(window);
  if (view == nullptr) {
    // The form: a frameless form (the splash) gets a raised edge of its own.
    if (form_.BorderStyle() == classlib::TFormBorderStyle::bsNone)
      DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
  } else if (view->kind == Kind::kPanel) {
    auto& panel = static_cast<classlib::TPanel&>(view->control);
    auto edge = [&](classlib::TPanelBevel bevel) {
      if (bevel == classlib::TPanelBevel::bvNone) return;
      const UINT kind =
          bevel == classlib::TPanelBevel::bvLowered ? BDR_SUNKENOUTER : BDR_RAISEDINNER;
      for (int i = 0; i < std::max(1, panel.BevelWidth()); ++i) {
        DrawEdge(dc, &r, kind, BF_RECT);
        InflateRect(&r, -1, -1);
      }
    };
    edge(panel.BevelOuter());
    InflateRect(&r, -panel.BorderWidth(), -panel.BorderWidth());
    edge(panel.BevelInner());
    if (!panel.Caption().empty()) {
      SelectObject(dc, font_);
      SetBkMode(dc, TRANSPARENT);
      DrawTextA(dc, panel.Caption().c_str(), -1, &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    }
  } else if (view->kind == Kind::kGroupBox) {
    SelectObject(dc, font_);
    TEXTMETRICA metrics;
    GetTextMetricsA(dc, &metrics);
    RECT frame = r;
    frame.top += metrics.tmHeight / 2;
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    const std::string& caption = view->control.Text();
    if (!caption.empty()) {
      RECT text{8, 0, r.right - 8, metrics.tmHeight};
      DrawTextA(dc, caption.c_str(), -1, &text, DT_SINGLELINE | DT_CALCRECT);
      FillRect(dc, &text, GetSysColorBrush(COLOR_BTNFACE));
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, GetSysColor(IsWindowEnabled(window) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
      DrawTextA(dc, caption.c_str(), -1, &text, DT_SINGLELINE);
    }
  }
  EndPaint(window, &paint);
}

LRESULT FormWindow::HandleContainer(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      PaintContainer(window);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_COMMAND:
      if (lParam != 0)
        if (View* view = ViewOf(reinterpret_cast<HWND>(lParam))) Command(*view, HIWORD(wParam));
      return 0;
    case WM_NOTIFY:
      return Notify(*reinterpret_cast<const NMHDR*>(lParam));
    case WM_DRAWITEM:
      DrawButton(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_CTLCOLORSTATIC: {
      View* view = ViewOf(reinterpret_cast<HWND>(lParam));
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetBkMode(dc, TRANSPARENT);
      if (view != nullptr && view->kind == Kind::kLabel) {
        const classlib::TColor colour = static_cast<classlib::TLabel&>(view->control).Font().Color;
        if (colour >= 0) SetTextColor(dc, static_cast<COLORREF>(colour));
      }
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_CLOSE:
      if (window == window_) Dispatch([this] { form_.UserClose(); });
      return 0;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT FormWindow::HandleImage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  View* view = ViewOf(window);
  if (view == nullptr) return DefWindowProcA(window, message, wParam, lParam);
  auto& image = static_cast<classlib::TImage&>(view->control);
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      RECT r;
      GetClientRect(window, &r);
      FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
      const classlib::TBitmap& bitmap = image.Picture().Bitmap();
      if (!bitmap.Empty()) {
        RECT dst{0, 0, bitmap.Width(), bitmap.Height()};
        if (image.Stretch()) dst = r;
        DrawBitmap(dc, bitmap, 0, bitmap.Width(), dst, image.Transparent(),
                   SystemRgb(COLOR_BTNFACE));
      }
      EndPaint(window, &paint);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
      const classlib::TMouseButton button =
          message == WM_LBUTTONDOWN   ? classlib::TMouseButton::mbLeft
          : message == WM_RBUTTONDOWN ? classlib::TMouseButton::mbRight
                                      : classlib::TMouseButton::mbMiddle;
      classlib::TShiftState shift = 0;
      if ((wParam & MK_SHIFT) != 0) shift |= classlib::ssShift;
      if ((wParam & MK_CONTROL) != 0) shift |= classlib::ssCtrl;
      if ((wParam & MK_LBUTTON) != 0) shift |= classlib::ssLeft;
      if ((wParam & MK_RBUTTON) != 0) shift |= classlib::ssRight;
      if ((wParam & MK_MBUTTON) != 0) shift |= classlib::ssMiddle;
      const int x = static_cast<short>(LOWORD(lParam));
      const int y = static_cast<short>(HIWORD(lParam));
      Dispatch([&] { image.UserMouseDown(button, shift, x, y); });
      return 0;
    }
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

bool FormWindow::PreTranslate(const MSG& message) {
  if (!Contains(message.hwnd)) return false;
  if (message.message == WM_KEYDOWN) {
    // A dropped-down list takes its own Enter and Escape.
    if (View* view = ViewOf(GetParent(message.hwnd));
        view != nullptr && view->kind == Kind::kCombo &&
        SendMessageA(view->window, CB_GETDROPPEDSTATE, 0, 0) != 0)
      return false;
    if (View* view = ViewOf(message.hwnd);
        view != nullptr && view->kind == Kind::kCombo &&
        SendMessageA(view->window, CB_GETDROPPEDSTATE, 0, 0) != 0)
      return false;
    switch (message.wParam) {
      case VK_RETURN:
        Dispatch([this] { classlib::PressEnter(form_); });
        return true;
      case VK_ESCAPE:
        Dispatch([this] { classlib::PressEscape(form_); });
        return true;
      case VK_TAB: {
        const bool forward = GetKeyState(VK_SHIFT) >= 0;
        Dispatch([this, forward] { classlib::PressTab(form_, forward); });
        SyncFocus();
        return true;
      }
      default:
        return false;
    }
  }
  if (message.message == WM_CHAR &&
      (message.wParam == '\r' || message.wParam == 27 || message.wParam == '\t'))
    return true;  // their keys were taken above
  if (message.message == WM_SYSCHAR) {
    const char key = static_cast<char>(message.wParam);
    bool taken = false;
    Dispatch([&] { taken = classlib::PressAccelerator(form_, key); });
    SyncFocus();
    return taken;
  }
  return false;
}

std::vector<FormWindow::ControlRect> FormWindow::ControlRects() const {
  std::vector<ControlRect> rects;
  for (int i = 0; i < form_.ComponentCount(); ++i) {
    const auto* control = dynamic_cast<const TControl*>(form_.Component(i));
    const View* view = control != nullptr ? ViewOf(control) : nullptr;
    if (view == nullptr) continue;
    RECT r;
    GetWindowRect(view->window, &r);
    MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&r), 2);
    rects.push_back({control, r, IsWindowVisible(view->window) != 0});
  }
  return rects;
}

Json FormWindow::Describe(const TControl& control) const {
  const View* view = ViewOf(&control);
  if (view == nullptr) return nullptr;
  HWND window = view->window;
  char className[64] = {};
  GetClassNameA(window, className, sizeof className);
  Json j = {{"class", className},
            {"text", JsonText(WindowText(window))},
            {"enabled", IsWindowEnabled(window) != 0},
            {"visible", IsWindowVisible(window) != 0},
            {"focused", GetFocus() == window}};
  if (view->kind == Kind::kCheckBox)
    j["checked"] = SendMessageA(window, BM_GETCHECK, 0, 0) == BST_CHECKED;
  if (view->kind == Kind::kButton)
    j["default"] = (GetWindowLongA(window, GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON;
  if (view->kind == Kind::kCombo) {
    Json items = Json::array();
    const int count = static_cast<int>(SendMessageA(window, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      char text[1024] = {};
      if (SendMessageA(window, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0) < 1024)
        SendMessageA(window, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      items.push_back(JsonText(text));
    }
    j["items"] = items;
    j["itemIndex"] = SendMessageA(window, CB_GETCURSEL, 0, 0);
  }
  if (view->kind == Kind::kGrid) {
    HWND header = reinterpret_cast<HWND>(SendMessageA(window, LVM_GETHEADER, 0, 0));
    const int columns = static_cast<int>(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0));
    Json titles = Json::array(), widths = Json::array(), rows = Json::array();
    for (int c = 0; c < columns; ++c) {
      char text[256] = {};
      LVCOLUMNA column{};
      column.mask = LVCF_TEXT | LVCF_WIDTH;
      column.pszText = text;
      column.cchTextMax = sizeof text;
      SendMessageA(window, LVM_GETCOLUMNA, static_cast<WPARAM>(c),
                   reinterpret_cast<LPARAM>(&column));
      titles.push_back(JsonText(text));
      widths.push_back(column.cx);
    }
    const int count = static_cast<int>(SendMessageA(window, LVM_GETITEMCOUNT, 0, 0));
    for (int r = 0; r < count; ++r) {
      Json row = Json::array();
      for (int c = 0; c < columns; ++c) {
        char text[1024] = {};
        LVITEMA cell{};
        cell.iSubItem = c;
        cell.pszText = text;
        cell.cchTextMax = sizeof text;
        SendMessageA(window, LVM_GETITEMTEXTA, static_cast<WPARAM>(r),
                     reinterpret_cast<LPARAM>(&cell));
        row.push_back(JsonText(text));
      }
      rows.push_back(row);
    }
    j["columns"] = titles;
    j["widths"] = widths;
    j["rows"] = rows;
    j["selected"] = SendMessageA(window, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED);
    j["fullRowSelect"] =
        (SendMessageA(window, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_FULLROWSELECT) != 0;
  }
  return j;
}

void FormWindow::Input(const TControl* control, const std::string& action, const std::string& arg) {
  if (action == "key") {
    const WPARAM key = arg == "enter"    ? VK_RETURN
                       : arg == "escape" ? VK_ESCAPE
                       : arg == "tab"    ? VK_TAB
                                         : 0;
    if (key == 0) throw std::invalid_argument("the keys are enter, escape and tab");
    HWND focus = GetFocus();
    PostMessageA(Contains(focus) ? focus : window_, WM_KEYDOWN, key, 1);
    return;
  }
  if (action == "close") {
    PostMessageA(window_, WM_CLOSE, 0, 0);
    return;
  }
  const View* view = ViewOf(control);
  if (view == nullptr) throw std::invalid_argument("the control has no window");
  HWND window = view->window;
  if (action == "click") {
    SendMessageA(window, BM_CLICK, 0, 0);
  } else if (action == "type") {
    SetFocus(window);
    SetWindowTextA(window, arg.c_str());
    if (view->kind == Kind::kCombo)  // typing in a combo box's edit part
      SendMessageA(GetParent(window), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), CBN_EDITCHANGE),
                   reinterpret_cast<LPARAM>(window));
  } else if (action == "pick" || action == "row") {
    const int index = std::stoi(arg);
    if (action == "pick") {
      SendMessageA(window, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
      SendMessageA(GetParent(window), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), CBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(window));
    } else {
      // A click in the row's first cell.
      RECT cell{LVIR_BOUNDS, 0, 0, 0};
      SendMessageA(window, LVM_GETITEMRECT, static_cast<WPARAM>(index),
                   reinterpret_cast<LPARAM>(&cell));
      const LPARAM at = MAKELPARAM(cell.left + 4, (cell.top + cell.bottom) / 2);
      SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
      SendMessageA(window, WM_LBUTTONUP, 0, at);
    }
  } else {
    throw std::invalid_argument("unknown action '" + action + "'");
  }
}

}  // namespace qzhost::win32
