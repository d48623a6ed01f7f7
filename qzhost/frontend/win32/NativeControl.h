// NativeControl: one control of a form as a child window in the form's window (FormWindow).
// Every kind of control has a class of its own, NativeOf<Shown> for the class library's class
// Shown (a TEdit's is NativeOf<classlib::TEdit>, in EditControl.cpp); MakeNativeControl chooses
// the kind by the control's class name in one table (NativeControls.cpp). A kind says how its
// window is made (Kind, Created), what of the model it shows (SyncState), what its window's
// notifications do to the model (Command, Notify, ...), how native-dialog describes the window
// (Describe) and what native-input does to it (Input).
//
// The control objects stay the truth. As the control's NativeView, the object is told of every
// change of the model and sets the window from the control (Sync, through the form window,
// which counts it as syncing). The user's input in the window goes to the control through its
// User... functions under the application's error reporting (Dispatch), never while syncing.
//
// Borrows the control and the form window (FormSite); owns what a kind makes besides the window
// (a font of its own). The window is the form window's: it goes with the form's window.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <functional>
#include <memory>
#include <string>

#include "classlib/Controls.h"
#include "classlib/Forms.h"
#include "qzhost/output/Output.h"

namespace qzhost::win32 {

class NativeControl;

// What a native control borrows of the form window it lies in.
class FormSite {
 public:
  // The form the controls are on.
  virtual classlib::TCustomForm& form() const = 0;
  // The forms' dialog font.
  virtual HFONT font() const = 0;
  // The windows are being set from the model: what they report now is not their user's doing.
  virtual bool syncing() const = 0;
  // Sets native's window from its control, counted as syncing.
  virtual void Sync(NativeControl& native) = 0;
  // The messages of a window that holds controls (the form's, a panel's, a group box's) but
  // its painting: its children's notifications, drawing and colours, its close button.
  virtual LRESULT HandleContainer(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;

 protected:
  ~FormSite() = default;
};

class NativeControl : public classlib::NativeView {
 public:
  NativeControl(const NativeControl&) = delete;
  NativeControl& operator=(const NativeControl&) = delete;
  ~NativeControl() override = default;

  classlib::TControl& control() const { return control_; }
  HWND window() const { return window_; }

  // Makes the window in parent at the control's design place, in the forms' font; false when
  // Windows made none.
  bool Create(HWND parent);
  // The model changed: the window is set from it.
  void Update() override { site_.Sync(*this); }
  // Sets the window from the model: its place and size, enabled, what the kind shows, shown or
  // hidden (FormSite::Sync calls it).
  void Sync();
  // Ends the model's updates and the window's messages to this object: the window goes next.
  void Detach();

  // A WM_COMMAND notification code from the window.
  virtual void Command(UINT code) { (void)code; }
  // A WM_NOTIFY from the window.
  virtual void Notify(const NMHDR& header) { (void)header; }
  // A WM_NOTIFY from a child window that the window has of its own (a list view's header).
  virtual void NotifyFromChild(const NMHDR& header) { (void)header; }
  // The window's NM_CUSTOMDRAW: what the kind draws itself at this stage, and what the window
  // is to do (a CDRF_ value; CDRF_DODEFAULT: it draws as it would).
  virtual LRESULT CustomDraw(const NMCUSTOMDRAW& draw) {
    (void)draw;
    return CDRF_DODEFAULT;
  }
  // WM_DRAWITEM: draws an owner-drawn window.
  virtual void DrawItem(const DRAWITEMSTRUCT& item) { (void)item; }
  // WM_CTLCOLORSTATIC: the colour of the window's text in dc, where the kind sets one.
  virtual void ColourText(HDC dc) const { (void)dc; }
  // The window takes Enter and Escape itself now (a dropped-down list), not the form.
  virtual bool TakesDialogKeys() const { return false; }
  // What the window shows, as Windows reports it: its class, text, enabled, visible and
  // focused, then what the kind adds.
  virtual Json Describe() const;
  // Does to the window what its user's action would send it: "click" (BM_CLICK), "type TEXT"
  // (the window focused and its text replaced), and the kind's own actions. Throws
  // std::invalid_argument for another action.
  virtual void Input(const std::string& action, const std::string& arg);

 protected:
  NativeControl(classlib::TControl& control, FormSite& site) : control_(control), site_(site) {}

  struct WindowKind {
    const char* windowClass;
    DWORD style = 0;  // besides WS_CHILD | WS_CLIPSIBLINGS
    DWORD exStyle = 0;
    // A window class registered with RegisterOwnClass: its messages come to HandleMessage.
    bool own = false;
  };
  // How the window is made.
  virtual WindowKind Kind() const = 0;
  // The window has been made and given the forms' font.
  virtual void Created() {}
  // The window's height: the design height, more where the window holds more than it shows.
  virtual int WindowHeight() const { return control_.Height(); }
  // The window's size: the design width and WindowHeight.
  virtual SIZE Size() { return {control_.Width(), WindowHeight()}; }
  // Whether Windows reports the window's size as it was set; the window is resized only when
  // it is moved otherwise.
  virtual bool ReportsSetSize() const { return true; }
  // Sets what the kind shows of the model (texts, checks, items, cells, selection).
  virtual void SyncState() = 0;
  // A message to a window of an own class.
  virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

  // Registers a window class of the front end's own whose windows' messages come to their
  // native control's HandleMessage; background is the class's brush (or null).
  static void RegisterOwnClass(const char* name, HBRUSH background);
  // The own window class of windows that hold controls (ContainerControl), registered on first
  // use.
  static const char* ContainerClass();
  FormSite& site() const { return site_; }
  // The window has taken the focus: the control becomes the form's active control, unless the
  // model is setting the windows or the control cannot take the focus.
  void TookFocus();
  // Runs a user's action on the model as a modal loop dispatches it.
  static void Dispatch(const std::function<void()>& act);

 private:
  static LRESULT CALLBACK OwnClassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  classlib::TControl& control_;
  FormSite& site_;
  HWND window_ = nullptr;
  bool own_ = false;  // the window's messages come here
};

// A control whose window holds others (a panel, a group box): a window of the own class
// ContainerClass(), painted with the form's background and what the kind draws on it, which
// hands its children's notifications to the form window.
class ContainerControl : public NativeControl {
 protected:
  using NativeControl::NativeControl;
  // The window of the own container class, its children navigated with the dialog keys.
  WindowKind Kind() const override;
  // Sets the window's text and redraws it.
  void SyncState() override;
  // Draws on the client area r, which shows the form's background.
  virtual void Paint(HDC dc, RECT r) = 0;
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// The native control of the class library's class Shown: an explicit specialisation in the
// kind's own file.
template <class Shown>
class NativeOf;

// Makes the native control of kind Shown for control (a Shown, or of a class derived from
// it). Defined in NativeKind.h: each kind's file instantiates it for its class, and the table
// of kinds refers to that instantiation.
template <class Shown>
std::unique_ptr<NativeControl> MakeNative(classlib::TControl& control, FormSite& site);

// The native control of control's kind: the kind of the control's class or of its nearest
// base class that has one; a plain window for any other control.
std::unique_ptr<NativeControl> MakeNativeControl(classlib::TControl& control, FormSite& site);

// A window's text.
std::string WindowText(HWND window);
// Sets a window's text unless it has that text already.
void SetText(HWND window, const std::string& text);

}  // namespace qzhost::win32
