// FormWindow: a form of the class library as a real window. The form becomes a top-level
// window at its design place (centred for poScreenCenter) with its client size, a raised edge
// of its own when it has no border (the splash); each control becomes a child window at its
// design coordinates within its parent's window, in tab order, as its kind's NativeControl
// makes it (NativeControls.cpp has the kinds): panels and group boxes as containers of their
// own controls, labels as static texts, push buttons, bitmap buttons drawn with their glyphs,
// edit boxes, check boxes, combo boxes, the string grid as a list view, images drawn from their
// bitmaps; a control of another class as a plain window.
//
// The control objects stay the truth. The form's and every control's NativeView is this
// window's view of it: a change of the model redraws the windows from the objects (caption,
// new controls, the focus; each control's own window through its NativeControl). The user's
// input in the windows goes to the objects through their User... functions, under the
// application's error reporting, exactly as the headless commands send it; the form window
// hands each control's notifications to its NativeControl, takes the close button to
// UserClose, and PreTranslate gives Enter, Escape, Tab, Shift+Tab and Alt+letter to
// PressEnter, PressEscape, PressTab and PressAccelerator.
//
// A window that could not be made is reported through the FailureReport, once for the form or
// once for the controls that one change of the form put on it; the form and its controls stay
// the truth and go on working through the script.
//
// Borrows the form and its controls: it must go before the form does (the front end ends it
// when the modal loop or the Show ends). Owns its windows, its font and the native controls.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "FormDrawing.h"
#include "NativeControl.h"
#include "SystemError.h"
#include "classlib/Forms.h"
#include "qzhost/output/Output.h"

namespace qzhost::win32 {

class FormWindow final : public classlib::NativeView, private FormSite {
 public:
  // owner: the window the form is in front of (disabled by the caller while it is modal).
  FormWindow(classlib::TCustomForm& form, HWND owner, FailureReport report);
  FormWindow(const FormWindow&) = delete;
  FormWindow& operator=(const FormWindow&) = delete;
  ~FormWindow() override;

  HWND window() const { return window_; }
  classlib::TCustomForm& form() const override { return form_; }

  // The form's own state changed (caption, focus, controls put on it).
  void Update() override;
  // Keys for the form; true when taken.
  bool PreTranslate(const MSG& message);
  // Whether window is this form's window or lies inside it.
  bool Contains(HWND window) const;

  struct ControlRect {
    const classlib::TControl* control;
    RECT rect;  // in the form window's client coordinates
    bool visible;
  };
  // Every control's window, in the order the form owns them.
  std::vector<ControlRect> ControlRects() const;

  // What the windows show of control, as Windows reports it (a test aid): class, text,
  // enabled, visible, focused and what its kind adds (NativeControl::Describe). Null when the
  // control has no window.
  Json Describe(const classlib::TControl& control) const;
  // Does to control's window what its user's action would send it (a test aid): "key
  // enter|escape|tab" (WM_KEYDOWN to the focused window), "close" (the close button), else
  // the control's action (NativeControl::Input). Throws std::invalid_argument for another
  // action.
  void Input(const classlib::TControl* control, const std::string& action, const std::string& arg);

  // The form window procedure's way back in.
  LRESULT HandleContainer(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // FormSite.
  HFONT font() const override { return font_.get(); }
  bool syncing() const override { return syncing_ != 0; }
  void Sync(NativeControl& native) override;

  // The windows are set from the model while one lives.
  class Syncing {
   public:
    explicit Syncing(FormWindow& form) : form_(form) { ++form_.syncing_; }
    Syncing(const Syncing&) = delete;
    Syncing& operator=(const Syncing&) = delete;
    ~Syncing() { --form_.syncing_; }

   private:
    FormWindow& form_;
  };

  void CreateChildren(classlib::TWinControl& parent, HWND parentWindow);
  void CreateNative(classlib::TControl& control, HWND parentWindow);
  // Reports the controls whose windows could not be made since the last report.
  void ReportMissing();
  void SyncFocus();
  NativeControl* Find(HWND window) const;
  NativeControl* Find(const classlib::TControl* control) const;
  void Command(HWND from, UINT code);
  // A WM_NOTIFY to a window that holds controls: its answer (a custom draw's, else 0).
  LRESULT Notify(const NMHDR& header);
  void Paint(HWND window);
  // Runs a user's action on the model as a modal loop dispatches it.
  static void Dispatch(const std::function<void()>& act);

  classlib::TCustomForm& form_;
  HWND window_ = nullptr;
  Font font_;
  std::vector<std::unique_ptr<NativeControl>> natives_;
  std::unordered_map<HWND, NativeControl*> byWindow_;
  std::unordered_map<const classlib::TControl*, NativeControl*> byControl_;
  int syncing_ = 0;  // the windows are being set from the model
  FailureReport report_;
  std::vector<std::string> missing_;  // controls without a window, not reported yet
  std::unordered_set<const classlib::TControl*> failed_;  // tried once, not again
  std::string missingWhy_;
};

}  // namespace qzhost::win32
