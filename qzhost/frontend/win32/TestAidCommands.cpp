#include "TestAidCommands.h"

#include <stdexcept>
#include <utility>

#include "qzhost/frontend/WindowText.h"
#include "qzhost/ide/Ide.h"
#include "qzhost/modal/DialogDescription.h"

namespace qzhost::win32 {

namespace {

// The last shown system dialog of the thread: the innermost one.
BOOL CALLBACK FindLastDialog(HWND window, LPARAM data) {
  char name[16] = {};
  GetClassNameA(window, name, sizeof name);
  if (std::string(name) == "#32770" && IsWindowVisible(window))
    *reinterpret_cast<HWND*>(data) = window;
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

// The native item at position of menu as GetMenuItemInfo reports it, or null.
Json DescribeItem(HMENU menu, int position, HMENU& submenu) {
  char caption[512] = {};
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
  info.dwTypeData = caption;
  info.cch = sizeof caption - 1;
  submenu = nullptr;
  if (!GetMenuItemInfoA(menu, static_cast<UINT>(position), TRUE, &info)) return Json();
  submenu = info.hSubMenu;
  return {{"caption", JsonText((info.fType & MFT_SEPARATOR) != 0 ? "-" : caption)},
          {"separator", (info.fType & MFT_SEPARATOR) != 0},
          {"grayed", (info.fState & MFS_GRAYED) != 0},
          {"checked", (info.fState & MFS_CHECKED) != 0},
          {"menubarbreak", (info.fType & MFT_MENUBARBREAK) != 0},
          {"menubreak", (info.fType & MFT_MENUBREAK) != 0},
          {"id", info.wID}};
}

// Closes the menus a command opened, as the end of the menu loop does.
struct ClosesMenus {
  NativeMenu& menu;
  ~ClosesMenus() { menu.LoopEnded(); }
};

}  // namespace

void TestAidCommands::Add() {
  AddWindowText(ide_.output());
  CommandTable& table = ide_.interpreter().commands();
  table.Add({"screenshot", "screenshot FILE [PATH...]",
             "saves a picture of the IDE's window as a BMP file, with the menu at PATH open", true,
             [this](CommandCall& call) { Screenshot(call); }});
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
  table.Add({"native-window", "native-window",
             "shows the system dialog in front (a message box, the folder dialog) and its controls",
             true, [this](CommandCall& call) { NativeWindow(call); }});
  table.Add({"native-cursor", "native-cursor",
             "shows the real cursors set for the screen cursor so far", true,
             [this](CommandCall& call) { NativeCursor(call); }});
}

Json TestAidCommands::DescribeOpen(HMENU menu, int depth) {
  Json items = Json::array();
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    HMENU submenu = nullptr;
    Json item = DescribeItem(menu, i, submenu);
    if (item.is_null())
      throw CommandError("the item at " + std::to_string(i) +
                         " of an open menu could not be read: " + SystemErrorText(GetLastError()));
    if (submenu != nullptr && depth < 64) {
      const MenuNode* node = menu_.ItemAt(menu, i);
      if (node == nullptr) throw CommandError("an open menu's submenu has no item in the tree");
      try {
        item["items"] = DescribeOpen(menu_.Open(node), depth + 1);
      } catch (const std::runtime_error& error) {
        throw CommandError(error.what());
      }
    }
    items.push_back(std::move(item));
  }
  return items;
}

MenuNode* TestAidCommands::Resolve(std::span<const std::string> path) const {
  MenuNode* node = ide_.menu().Bar();
  for (const std::string& caption : path) {
    MenuNode* child = MenuTree::FindChildByCaption(node, caption);
    if (child == nullptr) throw CommandError("no item '" + caption + "' in the menu");
    node = child;
  }
  return node;
}

FormWindow& TestAidCommands::OpenForm() const {
  if (modals_.forms().empty()) throw CommandError("no form window is open");
  return *modals_.forms().back();
}

void TestAidCommands::Screenshot(CommandCall& call) {
  if (!Live()) throw CommandError("the IDE's window is not open");
  if (call.args().empty()) throw CommandError("usage: screenshot FILE [PATH...]");
  const std::string path = call.args()[0];
  const auto menuPath = call.args().subspan(1);
  const MenuNode* node = Resolve(menuPath);
  if (menuPath.empty() && !modals_.forms().empty()) return ShotForm(*modals_.forms().back(), path);
  // The main window takes no input under a modal form: its menus do not open.
  if (!modals_.forms().empty())
    throw CommandError("a form is open: the window's menus do not open under it");
  ScreenshotSteps::MenuWay way;
  if (!menuPath.empty()) {
    if (NativeMenu::PositionOf(node) < 0)
      throw CommandError("the item is hidden: it is not in the window's menu");
    // The menus on the way: the bar, the top-level item's menu, then each item's below it,
    // filled by the menu loop as they open.
    const MenuNode* at = ide_.menu().Bar();
    try {
      way.menus.push_back(menu_.MenuFor(at));
      way.steps = 2 * GetMenuItemCount(menu_.bar()) + 20;
      for (const std::string& caption : menuPath) {
        at = MenuTree::FindChildByCaption(at, caption);
        if (!at->Enabled())
          throw CommandError("the item '" + caption + "' is greyed: its submenu does not open");
        if (!NativeMenu::HasShownChild(*at))
          throw CommandError("the item '" + caption + "' has no submenu to open");
        way.openers.push_back(static_cast<UINT>(NativeMenu::PositionOf(at)));
        way.menus.push_back(menu_.MenuFor(at));
        int shown = 0;
        for (int i = 0; i < MenuTree::ChildCount(at); ++i)
          shown += MenuTree::Child(at, i)->Visible() ? 1 : 0;
        way.steps += 2 * shown + 20;
      }
    } catch (const std::runtime_error& error) {
      throw CommandError(error.what());
    }
  }
  const ScreenshotSteps::Picture shot = shots_.TakeMainWindow(way, path);

  Json result = {{"type", "screenshot"}, {"file", JsonText(path)}};
  if (!way.menus.empty()) {
    Json items = Json::array();
    int position = 0;
    for (int i = 0; i < MenuTree::ChildCount(node); ++i) {
      const MenuNode* child = MenuTree::Child(node, i);
      if (!child->Visible()) continue;
      // Fewer items than the tree shows: the menu could not be filled (reported as it opened).
      if (static_cast<std::size_t>(position) >= shot.items.size())
        throw CommandError("the submenu's items could not be shown: the picture lacks them");
      const RECT& r = shot.items[static_cast<std::size_t>(position++)];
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
  // The windows in the picture, in its coordinates: the main window's (with menus, the part of
  // it that holds them), then the menus'.
  Json windows = Json::array();
  for (const RECT& w : shot.windows)
    windows.push_back({{"left", w.left - shot.picture.left},
                       {"top", w.top - shot.picture.top},
                       {"right", w.right - shot.picture.left},
                       {"bottom", w.bottom - shot.picture.top}});
  result["windows"] = windows;
  result["width"] = shot.picture.right - shot.picture.left;
  result["height"] = shot.picture.bottom - shot.picture.top;
  ide_.output().Emit(result);
}

// The open form's window, with its controls' rectangles in its client area.
void TestAidCommands::ShotForm(FormWindow& form, const std::string& path) {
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
  ide_.output().Emit(
      {{"type", "screenshot"},
       {"file", JsonText(path)},
       {"form", JsonText(FormName(form.form()))},
       {"client", {{"left", client.x - picture.left}, {"top", client.y - picture.top}}},
       {"controls", controls},
       {"width", picture.right - picture.left},
       {"height", picture.bottom - picture.top}});
}

void TestAidCommands::NativeMenuCommand(CommandCall& call) {
  if (!Live()) throw CommandError("the IDE's window shows no menu");
  const MenuNode* node = Resolve(call.args());
  if (node != ide_.menu().Bar() && NativeMenu::PositionOf(node) < 0)
    throw CommandError("the item is hidden: it is not in the window's menu");
  Json items = Json::array();
  if (node == ide_.menu().Bar() || NativeMenu::HasShownChild(*node)) {
    const ClosesMenus closes{menu_};
    try {
      items = DescribeOpen(menu_.Open(node), 0);
    } catch (const std::runtime_error& error) {
      throw CommandError(error.what());
    }
  }
  Json path = Json::array();
  for (const std::string& w : call.args()) path.push_back(JsonText(w));
  ide_.output().Emit({{"type", "native-menu"}, {"path", path}, {"items", items}});
}

void TestAidCommands::NativeClick(CommandCall& call) {
  if (!Live()) throw CommandError("the IDE's window shows no menu");
  if (call.args().empty()) throw CommandError("usage: native-click PATH...");
  MenuNode* node = Resolve(call.args());
  const int position = NativeMenu::PositionOf(node);
  if (position < 0) throw CommandError("the item is not in the window's menu");
  UINT id = 0, state = 0;
  {
    // The menus on the way open, the item is chosen, and the menus close before its command
    // arrives, as in the menu loop.
    const ClosesMenus closes{menu_};
    HMENU parent = nullptr;
    try {
      parent = menu_.Open(node->parent);
    } catch (const std::runtime_error& error) {
      throw CommandError(error.what());
    }
    id = GetMenuItemID(parent, position);
    if (id == static_cast<UINT>(-1))
      throw CommandError("the item opens a submenu: it has no command");
    state = GetMenuState(parent, static_cast<UINT>(position), MF_BYPOSITION);
  }
  if ((state & (MF_GRAYED | MF_DISABLED)) != 0)
    throw CommandError("the item is greyed: it cannot be chosen");
  // As the menu loop sends it once the user has chosen the item.
  SendMessageA(window_, WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

void TestAidCommands::NativeSplash(CommandCall& call) {
  if (!call.args().empty()) throw CommandError("usage: native-splash");
  const Win32Modals::SplashRecord& splash = modals_.splash();
  Json controls = Json::array();
  for (const Json& c : splash.controls) controls.push_back(c);
  ide_.output().Emit({{"type", "native-splash"},
                      {"shown", splash.shown},
                      {"width", splash.window.right - splash.window.left},
                      {"height", splash.window.bottom - splash.window.top},
                      {"controls", controls}});
}

void TestAidCommands::NativeDialog(CommandCall& call) {
  if (!call.args().empty()) throw CommandError("usage: native-dialog");
  FormWindow& form = OpenForm();
  Json controls = Json::object();
  for (int i = 0; i < form.form().ComponentCount(); ++i)
    if (const auto* control = dynamic_cast<const classlib::TControl*>(form.form().Component(i)))
      if (Json j = form.Describe(*control); !j.is_null())
        controls[JsonText(control->Name()).get<std::string>()] = std::move(j);
  char caption[256] = {};
  GetWindowTextA(form.window(), caption, sizeof caption);
  ide_.output().Emit({{"type", "native-dialog"},
                      {"form", JsonText(FormName(form.form()))},
                      {"caption", JsonText(caption)},
                      {"enabled", IsWindowEnabled(form.window()) != 0},
                      {"mainWindowEnabled", IsWindowEnabled(window_) != 0},
                      {"controls", controls}});
}

void TestAidCommands::NativeInput(CommandCall& call) {
  const auto args = call.args();
  if (args.size() < 2 || args.size() > 3)
    throw CommandError("usage: native-input CONTROL|- click|type TEXT|pick N|row N|key KEY|close");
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

void TestAidCommands::NativeWindow(CommandCall& call) {
  if (!call.args().empty()) throw CommandError("usage: native-window");
  // The last system dialog the thread shows: the innermost one.
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindLastDialog, reinterpret_cast<LPARAM>(&found));
  if (found == nullptr) throw CommandError("no system dialog is open");
  Json children = Json::array();
  EnumChildWindows(found, DescribeChild, reinterpret_cast<LPARAM>(&children));
  char caption[256] = {};
  GetWindowTextA(found, caption, sizeof caption);
  ide_.output().Emit({{"type", "native-window"},
                      {"caption", JsonText(caption)},
                      {"owner", GetWindow(found, GW_OWNER) == modals_.TopWindow()},
                      {"controls", children}});
}

void TestAidCommands::NativeCursor(CommandCall& call) {
  if (!call.args().empty()) throw CommandError("usage: native-cursor");
  Json changes = Json::array();
  for (const Json& c : modals_.cursors()) changes.push_back(c);
  ide_.output().Emit({{"type", "native-cursor"}, {"changes", changes}});
}

}  // namespace qzhost::win32
