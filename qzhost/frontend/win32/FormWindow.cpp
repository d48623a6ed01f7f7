#include "FormWindow.h"

#include <commctrl.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "classlib/StdCtrls.h"

namespace qzhost::win32 {

namespace {

using classlib::TControl;

constexpr char kFormClass[] = "QzHostForm";
// The dialog font of the forms: their design font (a form's own font is design-only in the
// class library).
constexpr int kFontHeight = -14;
constexpr char kFontName[] = "MS Sans Serif";

LRESULT CALLBACK FormProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (auto* owner = reinterpret_cast<FormWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA)))
    return owner->HandleContainer(window, message, wParam, lParam);
  return DefWindowProcA(window, message, wParam, lParam);
}

// The common controls and the window class of the forms' windows (once).
void RegisterFormWindowClass() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = FormProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kFormClass;
  RegisterClassExA(&windowClass);
}

}  // namespace

FormWindow::FormWindow(classlib::TCustomForm& form, HWND owner, FailureReport report)
    : form_(form), report_(std::move(report)) {
  RegisterFormWindowClass();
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
  if (window_ == nullptr) {
    // The form goes on without a window: its script still answers it.
    if (report_)
      report_("the form '" + form.Name() +
              "' could not be shown: " + SystemErrorText(GetLastError()));
    return;
  }
  SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  {
    const Syncing syncing(*this);
    CreateChildren(form, window_);
  }
  ReportMissing();
  form.SetNative(this);
  ShowWindow(window_, SW_SHOWNORMAL);
  SetForegroundWindow(window_);
  UpdateWindow(window_);
  SyncFocus();
}

FormWindow::~FormWindow() {
  if (window_ == nullptr) return;
  form_.SetNative(nullptr);
  for (const auto& native : natives_) native->Detach();
  SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
  DestroyWindow(window_);
  natives_.clear();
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
    if (Find(child) == nullptr && failed_.count(child) == 0) CreateNative(*child, parentWindow);
}

void FormWindow::CreateNative(TControl& control, HWND parentWindow) {
  std::unique_ptr<NativeControl> native = MakeNativeControl(control, *this);
  if (!native->Create(parentWindow)) {
    missingWhy_ = SystemErrorText(GetLastError());
    missing_.push_back(control.Name());
    failed_.insert(&control);
    return;
  }
  NativeControl* raw = native.get();
  byWindow_[raw->window()] = raw;
  byControl_[&control] = raw;
  natives_.push_back(std::move(native));
  control.SetNative(raw);
  Sync(*raw);
  if (auto* container = dynamic_cast<classlib::TWinControl*>(&control))
    CreateChildren(*container, raw->window());
}

NativeControl* FormWindow::Find(HWND window) const {
  const auto it = byWindow_.find(window);
  return it == byWindow_.end() ? nullptr : it->second;
}

NativeControl* FormWindow::Find(const TControl* control) const {
  const auto it = byControl_.find(control);
  return it == byControl_.end() ? nullptr : it->second;
}

// The null test matters because a message posted to a thread carries no window.
bool FormWindow::Contains(HWND window) const {
  return window != nullptr && (window == window_ || IsChild(window_, window));
}

void FormWindow::Update() {
  {
    const Syncing syncing(*this);
    SetText(window_, form_.Caption());
    CreateChildren(form_, window_);
    for (const auto& native : natives_)
      if (auto* container = dynamic_cast<classlib::TWinControl*>(&native->control()))
        CreateChildren(*container, native->window());
  }
  ReportMissing();
  SyncFocus();
}

void FormWindow::ReportMissing() {
  if (missing_.empty()) return;
  std::string names;
  for (const std::string& name : missing_) names += (names.empty() ? "" : ", ") + name;
  if (report_)
    report_("the form '" + form_.Name() + "' could not show " +
            (missing_.size() == 1 ? "its control " : "its controls ") + names + ": " + missingWhy_);
  missing_.clear();
}

void FormWindow::SyncFocus() {
  NativeControl* native = Find(form_.ActiveControl());
  if (native == nullptr || GetFocus() == native->window() || !IsWindowVisible(native->window()))
    return;
  const Syncing syncing(*this);
  SetFocus(native->window());
}

void FormWindow::Sync(NativeControl& native) {
  const Syncing syncing(*this);
  native.Sync();
}

void FormWindow::Dispatch(const std::function<void()>& act) { classlib::RunGuarded(act); }

void FormWindow::Command(HWND from, UINT code) {
  if (NativeControl* native = Find(from)) native->Command(code);
}

LRESULT FormWindow::Notify(const NMHDR& header) {
  if (NativeControl* native = Find(header.hwndFrom)) {
    if (header.code == NM_CUSTOMDRAW)
      return native->CustomDraw(reinterpret_cast<const NMCUSTOMDRAW&>(header));
    native->Notify(header);
  } else if (NativeControl* parent = Find(GetParent(header.hwndFrom))) {
    parent->NotifyFromChild(header);
  }
  return 0;
}

void FormWindow::Paint(HWND window) {
  const PaintDc dc(window);
  RECT r;
  GetClientRect(window, &r);
  FillRect(dc.get(), &r, GetSysColorBrush(COLOR_BTNFACE));
  // A frameless form (the splash) gets a raised edge of its own.
  if (form_.BorderStyle() == classlib::TFormBorderStyle::bsNone)
    DrawEdge(dc.get(), &r, EDGE_RAISED, BF_RECT);
}

LRESULT FormWindow::HandleContainer(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      Paint(window);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_COMMAND:
      if (lParam != 0) Command(reinterpret_cast<HWND>(lParam), HIWORD(wParam));
      return 0;
    case WM_NOTIFY:
      return Notify(*reinterpret_cast<const NMHDR*>(lParam));
    case WM_DRAWITEM: {
      const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (NativeControl* native = Find(item.hwndItem)) native->DrawItem(item);
      return TRUE;
    }
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetBkMode(dc, TRANSPARENT);
      if (const NativeControl* native = Find(reinterpret_cast<HWND>(lParam)))
        native->ColourText(dc);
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

bool FormWindow::PreTranslate(const MSG& message) {
  if (!Contains(message.hwnd)) return false;
  if (message.message == WM_KEYDOWN) {
    // A window that takes Enter and Escape itself now (a dropped-down list), or its part.
    for (HWND window : {GetParent(message.hwnd), message.hwnd})
      if (const NativeControl* native = Find(window);
          native != nullptr && native->TakesDialogKeys())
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
    const NativeControl* native = control != nullptr ? Find(control) : nullptr;
    if (native == nullptr) continue;
    RECT r;
    GetWindowRect(native->window(), &r);
    MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&r), 2);
    rects.push_back({control, r, IsWindowVisible(native->window()) != 0});
  }
  return rects;
}

Json FormWindow::Describe(const TControl& control) const {
  const NativeControl* native = Find(&control);
  return native != nullptr ? native->Describe() : Json(nullptr);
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
  NativeControl* native = Find(control);
  if (native == nullptr) throw std::invalid_argument("the control has no window");
  native->Input(action, arg);
}

}  // namespace qzhost::win32
