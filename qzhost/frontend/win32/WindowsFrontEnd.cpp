// The front end on Windows: the IDE's main window with the live menu bar (NativeMenu), the
// commands read through PumpedInput, and the commands that need windows:
//   screenshot FILE [PATH...]  a BMP of the main window, with the submenu at PATH open
//   native-menu [PATH...]      the native menu below the bar or PATH, as Windows reports it
//   native-click PATH...       the item's WM_COMMAND, as a user's choice in the menu sends it
// A WM_COMMAND from the menu runs ClickMenuItem, as the click command does; while something
// modal is open (a message box, a form) the menu bar takes no clicks, as a disabled owner
// window would not.
#include <windows.h>

#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "NativeMenu.h"
#include "PumpedInput.h"
#include "Screenshot.h"
#include "qzhost/FrontEnd.h"
#include "qzhost/Ide.h"

namespace qzhost {

namespace win32 {
namespace {

constexpr char kWindowClass[] = "QzHostMainWindow";
constexpr char kTitle[] = "Delphi 4";
constexpr UINT_PTR kShotTimer = 1;
constexpr UINT kShotDelayMs = 400;  // for the menu to be drawn before it is taken

class WindowsFrontEnd;
LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// A menu open for a screenshot: what to take once it is drawn, and what was taken.
struct PendingShot {
  std::string path;
  HMENU menu = nullptr;
  bool taken = false;
  std::string error;
  RECT picture{};
  std::vector<RECT> items;  // by native position, in screen coordinates
};

class WindowsFrontEnd final : public FrontEnd {
 public:
  WindowsFrontEnd(HWND window, LineSource& input) : window_(window), input_(input) {
    SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  WindowsFrontEnd(const WindowsFrontEnd&) = delete;
  WindowsFrontEnd& operator=(const WindowsFrontEnd&) = delete;
  ~WindowsFrontEnd() override {
    SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
    SetMenu(window_, nullptr);
    menu_.reset();
    DestroyWindow(window_);
  }

  LineSource& Input() override { return input_; }

  void Attach(Ide& ide) override {
    ide_ = &ide;
    menu_ = std::make_unique<NativeMenu>(ide.menu());
    SetMenu(window_, menu_->bar());
    menu_->SetWindow(window_);
    CommandTable& table = ide.interpreter().commands();
    table.Add({"screenshot", "screenshot FILE [PATH...]",
               "saves a picture of the IDE's window as a BMP file, with the menu at PATH open",
               true, [this](CommandCall& call) { Screenshot(call); }});
    table.Add({"native-menu", "native-menu [PATH...]",
               "shows the window's menu below the bar, or below PATH, as Windows has it", true,
               [this](CommandCall& call) { NativeMenuCommand(call); }});
    table.Add({"native-click", "native-click PATH...",
               "chooses the item at PATH in the window's menu (its WM_COMMAND)", false,
               [this](CommandCall& call) { NativeClick(call); }});
    ShowWindow(window_, SW_SHOWNORMAL);
    UpdateWindow(window_);
  }

  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
      case WM_COMMAND:
        if (HIWORD(wParam) == 0 && lParam == 0) MenuCommand(LOWORD(wParam));
        return 0;
      case WM_TIMER:
        if (wParam == kShotTimer) {
          KillTimer(window_, kShotTimer);
          TakeShot();
          return 0;
        }
        break;
      case WM_CLOSE:
        // The IDE closes: the session's input ends, and the host ends as at the end of input.
        input_.Close();
        return 0;
      default:
        break;
    }
    return DefWindowProcA(window_, message, wParam, lParam);
  }

 private:
  bool Live() const { return ide_ != nullptr && menu_ != nullptr && menu_->attached(); }

  void MenuCommand(UINT id) {
    if (!Live() || shot_ != nullptr) return;
    MenuNode* node = menu_->ItemOfCommand(id);
    if (node == nullptr) return;
    if (ide_->interpreter().currentScope() != nullptr) {
      MessageBeep(MB_OK);
      return;
    }
    try {
      ClickMenuItem(*ide_, node);
    } catch (const std::exception& error) {
      ide_->output().Error(std::string("click: ") + error.what());
    }
  }

  MenuNode* Resolve(std::span<const std::string> path) const {
    MenuNode* node = ide_->menu().Bar();
    for (const std::string& caption : path) {
      MenuNode* child = MenuTree::FindChildByCaption(node, caption);
      if (child == nullptr) throw CommandError("no item '" + caption + "' in the menu");
      node = child;
    }
    return node;
  }

  // The native menu's items below menu, as GetMenuItemInfo reports them.
  Json Describe(HMENU menu, int depth) const {
    Json items = Json::array();
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
      char caption[512] = {};
      MENUITEMINFOA info{};
      info.cbSize = sizeof info;
      info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
      info.dwTypeData = caption;
      info.cch = sizeof caption - 1;
      if (!GetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &info)) continue;
      Json item = {{"caption", JsonText((info.fType & MFT_SEPARATOR) != 0 ? "-" : caption)},
                   {"separator", (info.fType & MFT_SEPARATOR) != 0},
                   {"grayed", (info.fState & MFS_GRAYED) != 0},
                   {"checked", (info.fState & MFS_CHECKED) != 0},
                   {"menubarbreak", (info.fType & MFT_MENUBARBREAK) != 0},
                   {"menubreak", (info.fType & MFT_MENUBREAK) != 0},
                   {"id", info.wID}};
      if (info.hSubMenu != nullptr && depth < 64)
        item["items"] = Describe(info.hSubMenu, depth + 1);
      items.push_back(std::move(item));
    }
    return items;
  }

  void NativeMenuCommand(CommandCall& call) {
    if (!Live()) throw CommandError("the IDE's window shows no menu");
    const MenuNode* node = Resolve(call.args());
    HMENU menu = menu_->SubmenuOf(node);
    Json path = Json::array();
    for (const std::string& w : call.args()) path.push_back(JsonText(w));
    ide_->output().Emit({{"type", "native-menu"},
                         {"path", path},
                         {"items", menu != nullptr ? Describe(menu, 0) : Json::array()}});
  }

  void NativeClick(CommandCall& call) {
    if (!Live()) throw CommandError("the IDE's window shows no menu");
    if (call.args().empty()) throw CommandError("usage: native-click PATH...");
    MenuNode* node = Resolve(call.args());
    for (const MenuNode* n = node; n != ide_->menu().Bar(); n = n->parent)
      if (menu_->NativePosition(n) < 0) throw CommandError("the item is not in the window's menu");
    HMENU parent = menu_->SubmenuOf(node->parent);
    const UINT id = GetMenuItemID(parent, menu_->NativePosition(node));
    if (id == static_cast<UINT>(-1))
      throw CommandError("the item opens a submenu: it has no command");
    const UINT state =
        GetMenuState(parent, static_cast<UINT>(menu_->NativePosition(node)), MF_BYPOSITION);
    if ((state & (MF_GRAYED | MF_DISABLED)) != 0)
      throw CommandError("the item is greyed: it cannot be chosen");
    // As the menu loop sends it once the user has chosen the item.
    SendMessageA(window_, WM_COMMAND, MAKEWPARAM(id, 0), 0);
  }

  // Lets the window be drawn (and the display catch up) for about ms milliseconds.
  static void Pump(DWORD ms) {
    const ULONGLONG end = GetTickCount64() + ms;
    for (ULONGLONG now = GetTickCount64(); now < end; now = GetTickCount64()) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
      MSG message;
      while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_COMMAND) continue;  // no clicks while a picture is taken
        TranslateMessage(&message);
        DispatchMessageA(&message);
      }
    }
  }

  void TakeShot() {
    if (shot_ == nullptr || shot_->taken) return;
    shot_->taken = true;
    RECT area;
    GetWindowRect(window_, &area);
    const int count = GetMenuItemCount(shot_->menu);
    for (int i = 0; i < count; ++i) {
      RECT item{};
      GetMenuItemRect(window_, shot_->menu, static_cast<UINT>(i), &item);
      shot_->items.push_back(item);
    }
    // The open menu's own window, beside or below the main window.
    if (HWND popup = FindWindowA("#32768", nullptr); popup != nullptr && IsWindowVisible(popup)) {
      RECT popupRect;
      GetWindowRect(popup, &popupRect);
      UnionRect(&area, &area, &popupRect);
    }
    try {
      shot_->picture = SaveScreenRect(area, shot_->path);
    } catch (const std::exception& error) {
      shot_->error = error.what();
    }
    EndMenu();
  }

  void Screenshot(CommandCall& call) {
    if (!Live()) throw CommandError("the IDE's window is not open");
    if (call.args().empty()) throw CommandError("usage: screenshot FILE [PATH...]");
    const std::string path = call.args()[0];
    const auto menuPath = call.args().subspan(1);
    const MenuNode* node = Resolve(menuPath);
    PendingShot shot;
    shot.path = path;
    if (!menuPath.empty()) {
      for (const MenuNode* n = node; n != ide_->menu().Bar(); n = n->parent)
        if (menu_->NativePosition(n) < 0)
          throw CommandError("the item is hidden: it is not in the window's menu");
      shot.menu = menu_->SubmenuOf(node);
      if (shot.menu == nullptr) throw CommandError("the item has no submenu to open");
    }
    ShowWindow(window_, SW_SHOWNORMAL);
    SetForegroundWindow(window_);
    UpdateWindow(window_);
    Pump(kShotDelayMs);

    Json result = {{"type", "screenshot"}, {"file", JsonText(path)}};
    if (shot.menu == nullptr) {
      RECT area;
      GetWindowRect(window_, &area);
      try {
        shot.picture = SaveScreenRect(area, path);
      } catch (const std::exception& error) {
        throw CommandError(error.what());
      }
    } else {
      // The submenu opens below its top-level menu's caption on the bar, as the bar opens it;
      // the picture is taken from inside the menu's loop, then the menu is closed.
      const MenuNode* top = node;
      while (top->parent != ide_->menu().Bar()) top = top->parent;
      RECT caption{};
      GetMenuItemRect(window_, menu_->bar(), static_cast<UINT>(menu_->NativePosition(top)),
                      &caption);
      shot_ = &shot;
      SetTimer(window_, kShotTimer, kShotDelayMs, nullptr);
      TrackPopupMenuEx(shot.menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON,
                       caption.left, caption.bottom, window_, nullptr);
      KillTimer(window_, kShotTimer);
      shot_ = nullptr;
      if (!shot.taken) throw CommandError("the menu closed before its picture was taken");
      if (!shot.error.empty()) throw CommandError(shot.error);
      Json items = Json::array();
      int position = 0;
      for (int i = 0; i < MenuTree::ChildCount(node); ++i) {
        const MenuNode* child = MenuTree::Child(node, i);
        if (menu_->NativePosition(child) < 0) continue;
        const RECT& r = shot.items.at(static_cast<std::size_t>(position++));
        // In the picture's coordinates.
        items.push_back({{"caption", JsonText(child->texts.caption())},
                         {"left", r.left - shot.picture.left},
                         {"top", r.top - shot.picture.top},
                         {"right", r.right - shot.picture.left},
                         {"bottom", r.bottom - shot.picture.top}});
      }
      Json menuPathJson = Json::array();
      for (const std::string& w : menuPath) menuPathJson.push_back(JsonText(w));
      result["menu"] = menuPathJson;
      result["items"] = items;
    }
    result["width"] = shot.picture.right - shot.picture.left;
    result["height"] = shot.picture.bottom - shot.picture.top;
    ide_->output().Emit(result);
  }

  HWND window_;
  PumpedInput input_;
  Ide* ide_ = nullptr;
  std::unique_ptr<NativeMenu> menu_;
  PendingShot* shot_ = nullptr;  // a screenshot's menu is open
};

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* frontEnd = reinterpret_cast<WindowsFrontEnd*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (frontEnd != nullptr) return frontEnd->Handle(message, wParam, lParam);
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace
}  // namespace win32

std::unique_ptr<FrontEnd> MakeFrontEnd(const Options& options, LineSource& input) {
  if (options.headless) return nullptr;
  const HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = win32::WindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = win32::kWindowClass;
  RegisterClassExA(&windowClass);  // fails harmlessly when registered already
  // The IDE's main window: a strip across the top of the screen, as the IDE has it.
  const int width = GetSystemMetrics(SM_CXSCREEN) > 0 ? GetSystemMetrics(SM_CXSCREEN) : 1024;
  HWND window =
      CreateWindowExA(0, win32::kWindowClass, win32::kTitle, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                      0, 0, width, 120, nullptr, nullptr, instance, nullptr);
  // No window (no display, e.g. a service or Wine without X): headless, as without windows.
  if (window == nullptr) return nullptr;
  return std::make_unique<win32::WindowsFrontEnd>(window, input);
}

}  // namespace qzhost
