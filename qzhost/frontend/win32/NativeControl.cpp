#include "NativeControl.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>

#include "FormDrawing.h"

namespace qzhost::win32 {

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

bool NativeControl::Create(HWND parent) {
  const WindowKind kind = Kind();
  window_ = CreateWindowExA(kind.exStyle, kind.windowClass, control_.Text().c_str(),
                            WS_CHILD | WS_CLIPSIBLINGS | kind.style, control_.Left(),
                            control_.Top(), control_.Width(), WindowHeight(), parent, nullptr,
                            GetModuleHandleA(nullptr), nullptr);
  if (window_ == nullptr) return false;
  if (kind.own) {
    own_ = true;
    SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  SendMessageA(window_, WM_SETFONT, reinterpret_cast<WPARAM>(site_.font()), FALSE);
  Created();
  return true;
}

void NativeControl::Sync() {
  const SIZE size = Size();
  RECT now;
  GetWindowRect(window_, &now);
  MapWindowPoints(nullptr, GetParent(window_), reinterpret_cast<POINT*>(&now), 2);
  if (now.left != control_.Left() || now.top != control_.Top() ||
      (ReportsSetSize() && (now.right - now.left != size.cx || now.bottom - now.top != size.cy)))
    SetWindowPos(window_, nullptr, control_.Left(), control_.Top(), size.cx, size.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  EnableWindow(window_, control_.Enabled());
  SyncState();
  ShowWindow(window_, control_.Visible() ? SW_SHOWNA : SW_HIDE);
}

void NativeControl::Detach() {
  control_.SetNative(nullptr);
  if (own_) SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
}

Json NativeControl::Describe() const {
  char className[64] = {};
  GetClassNameA(window_, className, sizeof className);
  Json j = {{"class", className},
            {"text", JsonText(WindowText(window_))},
            {"enabled", IsWindowEnabled(window_) != 0},
            {"visible", IsWindowVisible(window_) != 0},
            {"focused", GetFocus() == window_}};
  return j;
}

void NativeControl::Input(const std::string& action, const std::string& arg) {
  if (action == "click") {
    SendMessageA(window_, BM_CLICK, 0, 0);
  } else if (action == "type") {
    SetFocus(window_);
    SetWindowTextA(window_, arg.c_str());
  } else {
    throw std::invalid_argument("unknown action '" + action + "'");
  }
}

LRESULT NativeControl::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window_, message, wParam, lParam);
}

void NativeControl::RegisterOwnClass(const char* name, HBRUSH background) {
  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = OwnClassProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  windowClass.hbrBackground = background;
  windowClass.lpszClassName = name;
  RegisterClassExA(&windowClass);
}

LRESULT CALLBACK NativeControl::OwnClassProc(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
  if (auto* native = reinterpret_cast<NativeControl*>(GetWindowLongPtrA(window, GWLP_USERDATA)))
    return native->HandleMessage(message, wParam, lParam);
  return DefWindowProcA(window, message, wParam, lParam);
}

void NativeControl::TookFocus() {
  auto* focused = dynamic_cast<classlib::TWinControl*>(&control_);
  if (!site_.syncing() && focused != nullptr && focused->CanFocus())
    site_.form().SetActiveControl(focused);
}

void NativeControl::Dispatch(const std::function<void()>& act) { classlib::RunGuarded(act); }

const char* NativeControl::ContainerClass() {
  static constexpr char kName[] = "QzHostPanel";
  static const bool registered =
      (RegisterOwnClass(kName, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)), true);
  (void)registered;
  return kName;
}

NativeControl::WindowKind ContainerControl::Kind() const {
  return {ContainerClass(), 0, WS_EX_CONTROLPARENT, true};
}

void ContainerControl::SyncState() {
  SetText(window(), control().Text());
  InvalidateRect(window(), nullptr, TRUE);
}

LRESULT ContainerControl::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    const PaintDc paint(window());
    RECT r;
    GetClientRect(window(), &r);
    FillRect(paint.get(), &r, GetSysColorBrush(COLOR_BTNFACE));
    Paint(paint.get(), r);
    return 0;
  }
  return site().HandleContainer(window(), message, wParam, lParam);
}

}  // namespace qzhost::win32
