#include "ScreenshotSteps.h"

#include <algorithm>
#include <exception>

#include "Screenshot.h"
#include "qzhost/script/Interpreter.h"

namespace qzhost::win32 {

namespace {

constexpr UINT kShotDelayMs = 400;  // for the menu to be drawn before it is taken
constexpr UINT kShotStepMs = 30;    // between the keys that open a screenshot's menus

// The thread's open menu windows, by the menu each shows.
BOOL CALLBACK FindMenuWindow(HWND window, LPARAM data) {
  char name[16] = {};
  GetClassNameA(window, name, sizeof name);
  if (std::string(name) == "#32768" && IsWindowVisible(window))
    if (auto menu = reinterpret_cast<HMENU>(SendMessageA(window, MN_GETHMENU, 0, 0)))
      (*reinterpret_cast<std::map<HMENU, HWND>*>(data))[menu] = window;
  return TRUE;
}

std::map<HMENU, HWND> OpenMenuWindows() {
  std::map<HMENU, HWND> open;
  EnumThreadWindows(GetCurrentThreadId(), FindMenuWindow, reinterpret_cast<LPARAM>(&open));
  return open;
}

// Lets the windows be drawn (and the display catch up) for about ms milliseconds.
void Pump(DWORD ms) {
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

// Saves windows to path; throws CommandError saying what failed.
RECT Save(const std::vector<RECT>& windows, const std::string& path) {
  try {
    return SaveScreenWindows(windows, path);
  } catch (const std::exception& error) {
    throw CommandError(error.what());
  }
}

}  // namespace

ScreenshotSteps::Picture ScreenshotSteps::TakeMainWindow(const MenuWay& way,
                                                         const std::string& path) {
  ShowWindow(window_, SW_SHOWNORMAL);
  SetForegroundWindow(window_);
  UpdateWindow(window_);
  Pump(kShotDelayMs);
  if (way.menus.empty()) {
    Picture taken;
    RECT area;
    GetWindowRect(window_, &area);
    taken.windows.push_back(area);
    taken.picture = Save(taken.windows, path);
    return taken;
  }
  // The bar's menu loop, as the keyboard starts it (F10); the menus open from the keyboard
  // (Step), and the picture is taken from inside the loop, which then ends.
  PendingShot shot(way, path);
  shot_ = &shot;
  SetTimer(window_, timer_, kShotStepMs, nullptr);
  SendMessageA(window_, WM_SYSCOMMAND, SC_KEYMENU, 0);
  KillTimer(window_, timer_);
  shot_ = nullptr;
  if (!shot.taken) throw CommandError("the menu closed before its picture was taken");
  if (!shot.error.empty()) throw CommandError(shot.error);
  return shot.picture;
}

RECT ScreenshotSteps::TakeForm(HWND form, const std::string& path) {
  SetForegroundWindow(form);
  RedrawWindow(form, nullptr, nullptr,
               RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  Pump(kShotDelayMs);
  RECT area;
  GetWindowRect(form, &area);
  return Save({area}, path);
}

bool ScreenshotSteps::HandleTimer(UINT_PTR id) {
  if (id != timer_) return false;
  Step();
  return true;
}

// Called from the menu bar's loop on each tick of the timer: opens the next menu on the way as
// a user would from the keyboard (on the bar Right to the item and Down to open its menu, in a
// menu Down to the item and Right to open its submenu), and takes the picture once all of them
// have been open for the delay.
void ScreenshotSteps::Step() {
  if (shot_ == nullptr || shot_->taken) return;
  PendingShot& shot = *shot_;
  const std::vector<HMENU>& menus = shot.way.menus;
  const std::map<HMENU, HWND> open = OpenMenuWindows();
  std::size_t depth = 1;
  while (depth < menus.size() && open.count(menus[depth]) != 0) ++depth;
  if (depth == menus.size()) {
    if (shot.openSince == 0) shot.openSince = GetTickCount64();
    if (GetTickCount64() - shot.openSince >= kShotDelayMs) Take(open);
    return;
  }
  shot.openSince = 0;
  if (--shot.stepsLeft < 0) {
    shot.taken = true;
    shot.error = "the menus on the way to the item did not open";
    EndMenu();
    return;
  }
  const bool onOpener =
      (GetMenuState(menus[depth - 1], shot.way.openers[depth - 1], MF_BYPOSITION) & MF_HILITE) != 0;
  const bool onBar = depth == 1;
  // The menus' loop takes the keys from the thread's queue, whatever window they are for.
  PostMessageA(window_, WM_KEYDOWN, onOpener == onBar ? VK_DOWN : VK_RIGHT, 0);
}

void ScreenshotSteps::Take(const std::map<HMENU, HWND>& open) {
  PendingShot& shot = *shot_;
  const std::vector<HMENU>& menus = shot.way.menus;
  shot.taken = true;
  RECT main;
  GetWindowRect(window_, &main);
  shot.picture.windows.push_back(main);
  LONG menusRight = main.left;
  for (std::size_t i = 1; i < menus.size(); ++i) {
    RECT r;
    GetWindowRect(open.at(menus[i]), &r);
    shot.picture.windows.push_back(r);
    menusRight = std::max(menusRight, r.right);
  }
  // The part of the main window that holds the menus: its title and menu bars from the left
  // edge to the menus', not the empty width beyond them.
  shot.picture.windows.front().right = std::min(main.right, menusRight);
  const int count = GetMenuItemCount(menus.back());
  HWND last = open.at(menus.back());
  for (int i = 0; i < count; ++i) {
    RECT item{};
    GetMenuItemRect(last, menus.back(), static_cast<UINT>(i), &item);
    shot.picture.items.push_back(item);
  }
  try {
    shot.picture.picture = SaveScreenWindows(shot.picture.windows, shot.path);
  } catch (const std::exception& error) {
    shot.error = error.what();
  }
  EndMenu();
}

}  // namespace qzhost::win32
