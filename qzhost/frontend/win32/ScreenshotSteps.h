// ScreenshotSteps: how the screenshot command's pictures are taken. The main window's once it
// is in front and drawn; with menus open from inside the menu bar's loop, which the steps start
// as the keyboard does (F10) and go through as a user would from the keyboard, one key per tick
// of a timer, until all the menus on the way have been open for a while; a form's window once
// it is redrawn. Screenshot.h saves what the screen shows.
//
// Borrows the main window and one of its timers (the main window's procedure hands its ticks
// to HandleTimer).
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

namespace qzhost::win32 {

class ScreenshotSteps {
 public:
  ScreenshotSteps(HWND mainWindow, UINT_PTR timer) : window_(mainWindow), timer_(timer) {}
  ScreenshotSteps(const ScreenshotSteps&) = delete;
  ScreenshotSteps& operator=(const ScreenshotSteps&) = delete;

  // The menus to open for a picture: the menu bar first, the menu whose items are reported
  // last; in menus[i], the native position of the item that opens menus[i + 1].
  struct MenuWay {
    std::vector<HMENU> menus;
    std::vector<UINT> openers;
    int steps = 0;  // keys to send before the menus count as not opening
  };
  // What a picture holds, in screen coordinates.
  struct Picture {
    RECT picture{};  // the rectangle taken
    // The main window's, then the menus'; with menus open, only the part of the main window
    // that holds them: from its left edge to the menus' right edge.
    std::vector<RECT> windows;
    std::vector<RECT> items;  // of the last menu, by native position
  };

  // Saves the main window to path, with the menus of way open (none: the window alone); a
  // picture of menus ends at their right edge, the rest of the window's width left out.
  // Throws CommandError saying why no picture was taken.
  Picture TakeMainWindow(const MenuWay& way, const std::string& path);
  // Saves form, a window in front of the main window, to path, once it is redrawn. Throws
  // CommandError saying why no picture was taken. Returns the rectangle taken.
  RECT TakeForm(HWND form, const std::string& path);

  // A picture's menus are open: what they send is not their user's.
  bool busy() const { return shot_ != nullptr; }
  // A WM_TIMER of the main window; false when it is another timer's.
  bool HandleTimer(UINT_PTR id);

 private:
  struct PendingShot {
    PendingShot(const MenuWay& menus, const std::string& file)
        : way(menus), path(file), stepsLeft(menus.steps) {}
    const MenuWay& way;
    const std::string& path;
    int stepsLeft;
    ULONGLONG openSince = 0;  // when all the menus were first seen open
    bool taken = false;
    std::string error;
    Picture picture;
  };

  void Step();
  void Take(const std::map<HMENU, HWND>& open);

  HWND window_;
  UINT_PTR timer_;
  PendingShot* shot_ = nullptr;  // a picture's menus are open
};

}  // namespace qzhost::win32
