// The front end on Windows: the IDE's main window with the live menu bar (NativeMenu), the
// commands read through PumpedInput, and the commands that need windows:
//   screenshot FILE [PATH...]  a BMP or PNG of the main window, with the menus down to PATH open
//   native-menu [PATH...]      the native menu below the bar or PATH, as Windows reports it
//   native-click PATH...       the item's WM_COMMAND, as a user's choice in the menu sends it
//   native-splash              the splash window as it was when the add-ins had loaded
//   native-cursor              the real cursors set for the screen cursor's changes so far
//   native-dialog              the open form's windows as Windows reports them
//   native-window              the system dialog in front (a message box, the folder dialog)
//   native-input CONTROL ...   sends a window of the open form what its user's action would
// (ScreenshotSteps takes the screenshots' pictures). A WM_COMMAND from the menu runs ClickMenuItem,
// as the click command does; while something modal is open (a message box, a form) the menu bar
// takes no clicks, as a disabled owner window would not.
//
// The host's modal UI is shown in real windows by Win32Modals, the Ide's NativeModals; the main
// window's procedure hands it its timers and the cursor, and the input's message loop its keys.
#include <windows.h>

#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "FormWindow.h"
#include "NativeMenu.h"
#include "PumpedInput.h"
#include "ScreenshotSteps.h"
#include "Win32Modals.h"
#include "qzhost/frontend/FrontEnd.h"
#include "qzhost/frontend/WindowText.h"
#include "qzhost/ide/Ide.h"
#include "qzhost/modal/DialogDescription.h"

namespace qzhost {

namespace win32 {
namespace {

constexpr char kWindowClass[] = "QzHostMainWindow";
constexpr char kTitle[] = "Delphi 4";
constexpr UINT_PTR kShotTimer = 1;
constexpr UINT_PTR kPopupTimer = 2;
// The open message box's loop starts: a timer, which fires once the box's own loop is idle.
constexpr UINT_PTR kBoxTimer = 3;

class WindowsFrontEnd;
LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

struct BoxSearch {
  HWND found = nullptr;
};

// The last shown system dialog of the thread: the innermost one.
BOOL CALLBACK FindLastDialog(HWND window, LPARAM data) {
  char name[16] = {};
  GetClassNameA(window, name, sizeof name);
  if (std::string(name) == "#32770" && IsWindowVisible(window))
    reinterpret_cast<BoxSearch*>(data)->found = window;
  return TRUE;
}

BOOL CALLBACK DescribeChild(HWND window, LPARAM data) {
  if (!IsWindowVisible(window)) return TRUE;
  char name[64] = {}, text[512] = {};
  GetClassNameA(window, name, sizeof name);
  GetWindowTextA(window, text, sizeof text);
  Json child = {{"class", name}, {"text", JsonText(text)}};
  if (std::string(name) == "Static") child["icon"] = SendMessageA(window, STM_GETICON, 0, 0) != 0;
  reinterpret_cast<Json*>(data)->push_back(std::move(child));
  return TRUE;
}

class WindowsFrontEnd final : public FrontEnd {
 public:
  WindowsFrontEnd(HWND window, LineSource& input)
      : window_(window),
        input_(input),
        shots_(window, kShotTimer),
        modals_(window, input_, kBoxTimer, kPopupTimer) {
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
    modals_.SetIde(ide);
    ide.SetNativeModals(&modals_);
    input_.SetStop([this] {
      const ModalScope* scope = ide_->interpreter().currentScope();
      return scope != nullptr && scope->Finished();
    });
    input_.SetFilter([this](const MSG& message) { return modals_.Filter(message); });
    menu_ = std::make_unique<NativeMenu>(ide.menu());
    SetMenu(window_, menu_->bar());
    menu_->SetWindow(window_);
    AddWindowText(ide.output());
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
    table.Add({"native-splash", "native-splash",
               "shows the splash window as it was when the add-ins had loaded", true,
               [this](CommandCall& call) { NativeSplash(call); }});
    table.Add({"native-dialog", "native-dialog",
               "shows the open form's windows as Windows reports them", true,
               [this](CommandCall& call) { NativeDialog(call); }});
    table.Add({"native-input", "native-input CONTROL|- click|type TEXT|pick N|row N|key KEY|close",
               "sends a window of the open form what its user's action would", true,
               [this](CommandCall& call) { NativeInput(call); }});
    table.Add(
        {"native-window", "native-window",
         "shows the system dialog in front (a message box, the folder dialog) and its controls",
         true, [this](CommandCall& call) { NativeWindow(call); }});
    table.Add({"native-cursor", "native-cursor",
               "shows the real cursors set for the screen cursor so far", true,
               [this](CommandCall& call) { NativeCursor(call); }});
    ShowWindow(window_, SW_SHOWNORMAL);
    UpdateWindow(window_);
  }

  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
      case WM_COMMAND:
        if (HIWORD(wParam) == 0 && lParam == 0) MenuCommand(LOWORD(wParam));
        return 0;
      case WM_TIMER:
        if (shots_.HandleTimer(wParam) || modals_.HandleTimer(wParam)) return 0;
        break;
      case WM_SETCURSOR:
        if (modals_.HandleSetCursor()) return TRUE;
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

  void NativeSplash(CommandCall& call) {
    if (!call.args().empty()) throw CommandError("usage: native-splash");
    Json controls = Json::array();
    for (const Json& c : modals_.splash().controls) controls.push_back(c);
    ide_->output().Emit({{"type", "native-splash"},
                         {"shown", modals_.splash().shown},
                         {"width", modals_.splash().window.right - modals_.splash().window.left},
                         {"height", modals_.splash().window.bottom - modals_.splash().window.top},
                         {"controls", controls}});
  }

  FormWindow& OpenForm() const {
    if (modals_.forms().empty()) throw CommandError("no form window is open");
    return *modals_.forms().back();
  }

  void NativeDialog(CommandCall& call) {
    if (!call.args().empty()) throw CommandError("usage: native-dialog");
    FormWindow& form = OpenForm();
    Json controls = Json::object();
    for (int i = 0; i < form.form().ComponentCount(); ++i)
      if (const auto* control = dynamic_cast<const classlib::TControl*>(form.form().Component(i)))
        if (Json j = form.Describe(*control); !j.is_null())
          controls[JsonText(control->Name()).get<std::string>()] = std::move(j);
    char caption[256] = {};
    GetWindowTextA(form.window(), caption, sizeof caption);
    ide_->output().Emit({{"type", "native-dialog"},
                         {"form", JsonText(FormName(form.form()))},
                         {"caption", JsonText(caption)},
                         {"enabled", IsWindowEnabled(form.window()) != 0},
                         {"mainWindowEnabled", IsWindowEnabled(window_) != 0},
                         {"controls", controls}});
  }

  void NativeInput(CommandCall& call) {
    const auto args = call.args();
    if (args.size() < 2 || args.size() > 3)
      throw CommandError(
          "usage: native-input CONTROL|- click|type TEXT|pick N|row N|key KEY|close");
    FormWindow& form = OpenForm();
    const classlib::TControl* control = nullptr;
    if (args[0] != "-") {
      control = dynamic_cast<const classlib::TControl*>(form.form().FindComponent(args[0]));
      if (control == nullptr) throw CommandError("the form has no control named '" + args[0] + "'");
    }
    try {
      form.Input(control, args[1], args.size() == 3 ? args[2] : std::string());
    } catch (const std::invalid_argument& error) {
      throw CommandError(error.what());
    }
  }

  void NativeWindow(CommandCall& call) {
    if (!call.args().empty()) throw CommandError("usage: native-window");
    // The last system dialog the thread shows: the innermost one.
    BoxSearch search;
    EnumThreadWindows(GetCurrentThreadId(), FindLastDialog, reinterpret_cast<LPARAM>(&search));
    if (search.found == nullptr) throw CommandError("no system dialog is open");
    Json children = Json::array();
    EnumChildWindows(search.found, DescribeChild, reinterpret_cast<LPARAM>(&children));
    char caption[256] = {};
    GetWindowTextA(search.found, caption, sizeof caption);
    ide_->output().Emit({{"type", "native-window"},
                         {"caption", JsonText(caption)},
                         {"owner", GetWindow(search.found, GW_OWNER) == modals_.TopWindow()},
                         {"controls", children}});
  }

  void NativeCursor(CommandCall& call) {
    if (!call.args().empty()) throw CommandError("usage: native-cursor");
    Json changes = Json::array();
    for (const Json& c : modals_.cursors()) changes.push_back(c);
    ide_->output().Emit({{"type", "native-cursor"}, {"changes", changes}});
  }

  void MenuCommand(UINT id) {
    if (!Live() || shots_.busy()) return;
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

  // The open form's window, with its controls' rectangles in its client area.
  void ShotForm(FormWindow& form, const std::string& path) {
    const RECT picture = shots_.TakeForm(form.window(), path);
    POINT client{0, 0};
    ClientToScreen(form.window(), &client);
    Json controls = Json::object();
    for (const FormWindow::ControlRect& r : form.ControlRects())
      controls[JsonText(r.control->Name()).get<std::string>()] = {
          {"left", r.rect.left},
          {"top", r.rect.top},
          {"width", r.rect.right - r.rect.left},
          {"height", r.rect.bottom - r.rect.top},
          {"visible", r.visible}};
    ide_->output().Emit(
        {{"type", "screenshot"},
         {"file", JsonText(path)},
         {"form", JsonText(FormName(form.form()))},
         {"client", {{"left", client.x - picture.left}, {"top", client.y - picture.top}}},
         {"controls", controls},
         {"width", picture.right - picture.left},
         {"height", picture.bottom - picture.top}});
  }

  void Screenshot(CommandCall& call) {
    if (!Live()) throw CommandError("the IDE's window is not open");
    if (call.args().empty()) throw CommandError("usage: screenshot FILE [PATH...]");
    const std::string path = call.args()[0];
    const auto menuPath = call.args().subspan(1);
    const MenuNode* node = Resolve(menuPath);
    if (menuPath.empty() && !modals_.forms().empty())
      return ShotForm(*modals_.forms().back(), path);
    // The main window takes no input under a modal form: its menus do not open.
    if (!modals_.forms().empty())
      throw CommandError("a form is open: the window's menus do not open under it");
    ScreenshotSteps::MenuWay way;
    if (!menuPath.empty()) {
      for (const MenuNode* n = node; n != ide_->menu().Bar(); n = n->parent)
        if (menu_->NativePosition(n) < 0)
          throw CommandError("the item is hidden: it is not in the window's menu");
      // The menus on the way: the bar, the top-level item's menu, then each item's below it.
      const MenuNode* at = ide_->menu().Bar();
      way.menus.push_back(menu_->bar());
      way.steps = 2 * GetMenuItemCount(menu_->bar()) + 20;
      for (const std::string& caption : menuPath) {
        at = MenuTree::FindChildByCaption(at, caption);
        const auto position = static_cast<UINT>(menu_->NativePosition(at));
        if ((GetMenuState(way.menus.back(), position, MF_BYPOSITION) & MF_GRAYED) != 0)
          throw CommandError("the item '" + caption + "' is greyed: its submenu does not open");
        way.openers.push_back(position);
        HMENU menu = menu_->SubmenuOf(at);
        if (menu == nullptr)
          throw CommandError("the item '" + caption + "' has no submenu to open");
        way.menus.push_back(menu);
        way.steps += 2 * GetMenuItemCount(menu) + 20;
      }
    }
    const ScreenshotSteps::Picture shot = shots_.TakeMainWindow(way, path);

    Json result = {{"type", "screenshot"}, {"file", JsonText(path)}};
    if (!way.menus.empty()) {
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
    // The windows in the picture, in its coordinates: the main window's, then the menus'.
    Json windows = Json::array();
    for (const RECT& w : shot.windows)
      windows.push_back({{"left", w.left - shot.picture.left},
                         {"top", w.top - shot.picture.top},
                         {"right", w.right - shot.picture.left},
                         {"bottom", w.bottom - shot.picture.top}});
    result["windows"] = windows;
    result["width"] = shot.picture.right - shot.picture.left;
    result["height"] = shot.picture.bottom - shot.picture.top;
    ide_->output().Emit(result);
  }

  HWND window_;
  PumpedInput input_;
  Ide* ide_ = nullptr;
  std::unique_ptr<NativeMenu> menu_;
  ScreenshotSteps shots_;
  Win32Modals modals_;
};

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* frontEnd = reinterpret_cast<WindowsFrontEnd*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (frontEnd != nullptr) return frontEnd->Handle(message, wParam, lParam);
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace
}  // namespace win32

std::unique_ptr<FrontEnd> MakeFrontEnd(const Options& options, LineSource& input) {
  if (options.headless) return MakeHeadlessFrontEnd(input);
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
  if (window == nullptr) return MakeHeadlessFrontEnd(input);
  return std::make_unique<win32::WindowsFrontEnd>(window, input);
}

}  // namespace qzhost
