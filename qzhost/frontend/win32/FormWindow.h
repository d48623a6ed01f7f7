// FormWindow: a form of the class library as a real window. The form becomes a top-level
// window at its design place (centred for poScreenCenter) with its client size; each control
// becomes a child window at its design coordinates within its parent's window: panels and group
// boxes as containers of their own controls, labels as static texts (accelerators shown; an
// auto-sized one-line label as large as its text in the window's font), push
// buttons, bitmap buttons drawn with their glyphs (normal or disabled image), edit boxes, check
// boxes, combo boxes, the string grid as a list view in report mode with whole-row selection,
// images drawn from their bitmaps.
//
// The control objects stay the truth. Every control's NativeView is this window's view of it:
// a change of the model redraws the window from the object (text, checks, items, cells,
// selection, enabled, visible, bounds, the focus). The user's input in the windows goes to the
// objects through their User... functions, under the application's error reporting, exactly as
// the headless commands send it: clicks, typing, picks, row selection, column sizing, mouse
// presses on images, the close button; PreTranslate gives Enter, Escape, Tab, Shift+Tab and
// Alt+letter to PressEnter, PressEscape, PressTab and PressAccelerator.
//
// Borrows the form and its controls: it must go before the form does (the front end ends it
// when the modal loop or the Show ends). Owns its windows, fonts and brushes.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "classlib/Forms.h"
#include "qzhost/output/Output.h"

namespace qzhost::win32 {

class FormWindow final : public classlib::NativeView {
 public:
  // owner: the window the form is in front of (disabled by the caller while it is modal).
  FormWindow(classlib::TCustomForm& form, HWND owner);
  FormWindow(const FormWindow&) = delete;
  FormWindow& operator=(const FormWindow&) = delete;
  ~FormWindow() override;

  HWND window() const { return window_; }
  classlib::TCustomForm& form() const { return form_; }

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
  // enabled, visible, checked, focused; a combo box's items and selection, a grid's columns,
  // rows and selected row. Null when the control has no window.
  Json Describe(const classlib::TControl& control) const;
  // Does to control's window what its user's action would send it (a test aid): "click"
  // (BM_CLICK), "type TEXT" (the edit's text replaced, EN_CHANGE), "pick INDEX" (a combo box's
  // item, CBN_SELCHANGE), "row INDEX" (a grid row, as a click on it), "key enter|escape|tab"
  // (WM_KEYDOWN to the focused window). Throws std::invalid_argument for another action.
  void Input(const classlib::TControl* control, const std::string& action, const std::string& arg);

  // The window procedures' way back in.
  LRESULT HandleContainer(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleImage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  enum class Kind {
    kPanel,
    kGroupBox,
    kLabel,
    kButton,
    kBitBtn,
    kEdit,
    kCheckBox,
    kCombo,
    kGrid,
    kImage,
    kOther
  };
  struct View final : classlib::NativeView {
    View(FormWindow& form, classlib::TControl& shown, Kind what)
        : owner(form), control(shown), kind(what) {}
    void Update() override { owner.Sync(*this); }
    FormWindow& owner;
    classlib::TControl& control;
    Kind kind;
    HWND window = nullptr;
    HFONT font = nullptr;  // owned, for a label with a font of its own
  };

  void CreateChildren(classlib::TWinControl& parent, HWND parentWindow);
  void CreateView(classlib::TControl& control, HWND parentWindow);
  void Sync(View& view);
  void SyncGrid(View& view);
  void SyncCombo(View& view);
  // A label's window size: its text's for an auto-sized one-line label, else the design size.
  SIZE LabelSize(View& view);
  void SyncFocus();
  View* ViewOf(HWND window) const;
  View* ViewOf(const classlib::TControl* control) const;
  void Command(View& view, UINT code);
  LRESULT Notify(const NMHDR& header);
  void DrawButton(const DRAWITEMSTRUCT& item);
  void PaintContainer(HWND window);
  // Runs a user's action on the model as a modal loop dispatches it.
  static void Dispatch(const std::function<void()>& act);

  classlib::TCustomForm& form_;
  HWND window_ = nullptr;
  HFONT font_ = nullptr;
  std::vector<std::unique_ptr<View>> views_;
  std::unordered_map<HWND, View*> byWindow_;
  std::unordered_map<const classlib::TControl*, View*> byControl_;
  int syncing_ = 0;                  // the windows are being set from the model
  bool gridSelectedByUser_ = false;  // a row change came with the click being handled
};

// Registers the window classes of form windows (once).
void RegisterFormWindowClasses();

}  // namespace qzhost::win32
