// Win32Modals: the host's modal UI in real windows (the front end's NativeModals), shown around
// the script's loops (what could not be made is reported, and the script answers it alone): a
// modal form as a FormWindow in front of the innermost window (every
// window below it disabled while it is open), a message box with MessageBoxA, a pop-up menu with
// TrackPopupMenuEx at its control, the splash form as a FormWindow while it is shown, the
// hourglass and the arrow as real cursors. Folder dialogs are the shell's own (FolderDialogUi
// drives them). The keys of the open form and of a system dialog (a message box, the folder
// dialog) work as in their own loops (Filter). A script's loop that runs inside another
// window's modal loop (a message box's, a menu's) is started from a timer of the main window,
// which that loop dispatches.
//
// Keeps what the test aids report of these windows: the modal forms on screen, what the splash
// window showed when it was taken down, the real cursors set.
//
// Borrows the main window and two of its timers (the main window's procedure hands their ticks
// to HandleTimer), the pumped input and the Ide; owns the form windows.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FormWindow.h"
#include "PumpedInput.h"
#include "SystemError.h"
#include "qzhost/modal/NativeModals.h"
#include "qzhost/output/Output.h"

namespace qzhost {

class Ide;

namespace win32 {

class Win32Modals final : public NativeModals {
 public:
  // What the splash window showed when it was taken down: its window rectangle and, for each
  // of its controls, its class, name, rectangle in the window, whether it was visible and, for
  // an image, its picture's size.
  struct SplashRecord {
    bool shown = false;
    RECT window{};
    std::vector<Json> controls;
  };

  Win32Modals(HWND mainWindow, PumpedInput& input, UINT_PTR boxTimer, UINT_PTR popupTimer)
      : window_(mainWindow), input_(input), boxTimer_(boxTimer), popupTimer_(popupTimer) {}
  Win32Modals(const Win32Modals&) = delete;
  Win32Modals& operator=(const Win32Modals&) = delete;
  ~Win32Modals() override = default;

  // The Ide whose splash form FormHidden records.
  void SetIde(const Ide& ide) { ide_ = &ide; }
  // Where a window or menu that could not be made is reported (the forms' too).
  void SetReport(FailureReport report) { report_ = std::move(report); }

  void ShowModalForm(FormScope& scope, const std::function<void()>& run) override;
  void ShowMessageBox(MessageBoxScope& scope, const std::function<void()>& run) override;
  void ShowPopup(PopupScope& scope, int x, int y, const std::function<void()>& run) override;
  void FormShown(classlib::TCustomForm& form) override;
  void FormHidden(classlib::TCustomForm& form) override;
  void CursorChanged(int cursor) override;
  void ProcessMessages() override { input_.DispatchWaiting(); }

  // Sees each message of the thread before it is translated and dispatched: the keys of the
  // innermost form and of a system dialog. True when taken.
  bool Filter(const MSG& message);
  // A WM_TIMER of the main window; false when it is another timer's.
  bool HandleTimer(UINT_PTR id);
  // WM_SETCURSOR of the main window: true when it set the hourglass.
  bool HandleSetCursor() const;

  // The modal forms on screen, innermost last.
  const std::vector<FormWindow*>& forms() const { return forms_; }
  // The window in front: the innermost form's, else the main window.
  HWND TopWindow() const { return forms_.empty() ? window_ : forms_.back()->window(); }
  const SplashRecord& splash() const { return splash_; }
  // For each change of the screen cursor: the cursor, the real one set and whether it is set.
  const std::vector<Json>& cursors() const { return cursors_; }

 private:
  struct OpenBox;
  struct OpenPopup;

  static LRESULT CALLBACK BoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  std::vector<HWND> BelowWindows() const;
  void RunBox();
  void RunPopup();
  void Record(const FormWindow& form);

  HWND window_;
  PumpedInput& input_;
  UINT_PTR boxTimer_;
  UINT_PTR popupTimer_;
  const Ide* ide_ = nullptr;
  FailureReport report_;
  std::vector<FormWindow*> forms_;  // the modal forms on screen, innermost last (borrowed)
  std::map<const classlib::TCustomForm*, std::unique_ptr<FormWindow>> shown_;  // without a loop
  std::vector<OpenBox*> boxes_;
  std::vector<OpenPopup*> popups_;
  int cursor_ = classlib::crDefault;
  std::vector<Json> cursors_;
  SplashRecord splash_;
};

}  // namespace win32
}  // namespace qzhost
