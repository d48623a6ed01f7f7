// TestAidCommands: the commands that show what the windows show and do to them what their user
// would, as Windows reports and takes it (test aids):
//   screenshot FILE [PATH...]  a BMP or PNG of the main window, with the menus down to PATH open,
//                              or of the open form's window
//   native-menu [PATH...]      the native menu below the bar or PATH, as Windows reports it
//   native-click PATH...       the item's WM_COMMAND, as a user's choice in the menu sends it
//   native-splash              the splash window as it was when the add-ins had loaded
//   native-cursor              the real cursors set for the screen cursor's changes so far
//   native-dialog              the open form's windows as Windows reports them
//   native-window              the system dialog in front (a message box, the folder dialog)
//   native-input CONTROL ...   sends a window of the open form what its user's action would
// and the text form of what they print (AddWindowText).
//
// native-menu and native-click open the menus on their way one after the other, each from the
// item above it, as the menu loop does when a user opens them (NativeMenu::Open), and close
// them as the loop's end does; the screenshot opens them in the loop itself.
//
// Borrows the Ide, the main window and its native menu, the modal windows (Win32Modals) and the
// screenshot steps; all of them must outlive the object.
#pragma once

#include <windows.h>

#include <span>
#include <string>

#include "FormWindow.h"
#include "NativeMenu.h"
#include "ScreenshotSteps.h"
#include "Win32Modals.h"
#include "qzhost/script/Interpreter.h"

namespace qzhost {

class Ide;

namespace win32 {

class TestAidCommands {
 public:
  TestAidCommands(Ide& ide, HWND mainWindow, NativeMenu& menu, const Win32Modals& modals,
                  ScreenshotSteps& shots)
      : ide_(ide), window_(mainWindow), menu_(menu), modals_(modals), shots_(shots) {}
  TestAidCommands(const TestAidCommands&) = delete;
  TestAidCommands& operator=(const TestAidCommands&) = delete;

  // Adds the commands to the Ide's command table and the text form of what they print to its
  // output.
  void Add();

 private:
  // The main window shows the menu tree.
  bool Live() const { return menu_.attached(); }
  // The item at path in the menu tree; throws CommandError when there is none.
  MenuNode* Resolve(std::span<const std::string> path) const;
  FormWindow& OpenForm() const;
  // The native items of menu, an open menu of the window's, each submenu opened in turn to
  // describe it.
  Json DescribeOpen(HMENU menu, int depth);

  void Screenshot(CommandCall& call);
  void ShotForm(FormWindow& form, const std::string& path);
  void NativeMenuCommand(CommandCall& call);
  void NativeClick(CommandCall& call);
  void NativeSplash(CommandCall& call);
  void NativeDialog(CommandCall& call);
  void NativeInput(CommandCall& call);
  void NativeWindow(CommandCall& call);
  void NativeCursor(CommandCall& call);

  Ide& ide_;
  HWND window_;
  NativeMenu& menu_;
  const Win32Modals& modals_;
  ScreenshotSteps& shots_;
};

}  // namespace win32
}  // namespace qzhost
