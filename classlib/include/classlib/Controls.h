// Controls: components with a place on a parent, visibility, enabled state and events.
//
// The truth of a control lives in the object; a native window, where a platform adds one,
// only mirrors it (NativeView). User actions come in through the User... dispatch functions,
// which drop them while the control (or a parent) is disabled or hidden; code that changes a
// control calls the setters, which raise change events only when the value really changes.
//
// Ownership and parenthood are separate: the owner (TComponent) destroys a control, the parent
// only lists it. A parent borrows its child controls; destroying a parent destroys none of them
// (their owner does) but takes them off it, so no child keeps a pointer to a destroyed parent.
// A control borrows its PopupMenu and its NativeView.
//
// Focus: the focused control of a form is that form's ActiveControl. A control that is hidden,
// disabled, taken off its form or destroyed gives the focus up (the form then has none).
#pragma once

#include "classlib/Api.h"

#include <functional>
#include <string>
#include <vector>

#include "classlib/Classes.h"

namespace classlib {

inline constexpr int crDefault = 0;
inline constexpr int crHourGlass = -11;

enum class TMouseButton { mbLeft, mbRight, mbMiddle };
enum TShiftStateBit : unsigned {
  ssShift = 1,
  ssAlt = 2,
  ssCtrl = 4,
  ssLeft = 8,
  ssRight = 16,
  ssMiddle = 32,
  ssDouble = 64
};
using TShiftState = unsigned;
using TMouseEvent =
    std::function<void(TObject* sender, TMouseButton button, TShiftState shift, int x, int y)>;

class TWinControl;
class TPopupMenu;  // classlib/Menus.h

// What a native window behind a control implements; none on a headless platform.
class CLASSLIB_API NativeView {
 public:
  virtual ~NativeView() = default;
  // The control's state changed; the window redraws itself from it.
  virtual void Update() = 0;
};

class CLASSLIB_API TControl : public TComponent {
 public:
  explicit TControl(TComponent* owner);
  ~TControl() override;
  std::string ClassName() const override { return "TControl"; }

  TWinControl* Parent() const { return parent_; }
  // Moves the control onto parent's list of controls (null takes it off its parent).
  virtual void SetParent(TWinControl* parent);

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetLeft(int left) { SetBounds(left, top_, width_, height_); }
  void SetTop(int top) { SetBounds(left_, top, width_, height_); }
  void SetWidth(int width) { SetBounds(left_, top_, width, height_); }
  void SetHeight(int height) { SetBounds(left_, top_, width_, height); }
  virtual void SetBounds(int left, int top, int width, int height);

  bool Visible() const { return visible_; }
  virtual void SetVisible(bool visible);
  bool Enabled() const { return enabled_; }
  virtual void SetEnabled(bool enabled);
  // Visible and enabled, and so are all its parents: the control takes user input.
  bool Usable() const;
  // Why the control takes no user input, as a user would see it: "hidden" when it or a
  // parent is hidden, else "disabled"; null when it is Usable.
  const char* InputRefusal() const;

  // The caption of labels, buttons and forms; the text of edit and combo boxes.
  const std::string& Text() const { return text_; }
  virtual void SetText(const std::string& text);

  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& hint) { hint_ = hint; }
  bool ShowHint() const { return showHint_; }
  void SetShowHint(bool show) { showHint_ = show; }

  TPopupMenu* PopupMenu() const { return popupMenu_; }
  void SetPopupMenu(TPopupMenu* menu) { popupMenu_ = menu; }

  TNotifyEvent OnClick;
  TMouseEvent OnMouseDown;

  // Raises OnClick, as a click by the user or by code does.
  virtual void Click();

  // User input. Each does nothing and returns false while the control is not Usable().
  virtual bool UserClick();
  // A mouse button pressed over the control: raises OnMouseDown; then a right button opens
  // the control's pop-up menu, if one is attached (DoContextPopup).
  virtual bool UserMouseDown(TMouseButton button, TShiftState shift, int x, int y);

  // The native window mirroring this control, or null. Not owned.
  NativeView* Native() const { return native_; }
  void SetNative(NativeView* view) { native_ = view; }

 protected:
  // Tells a native window, if any, that the state changed.
  void Changed();
  // The user asked for the control's context menu at x, y (in the control's coordinates):
  // makes this control the PopupMenu()'s PopupComponent and opens it there (TPopupMenu::Popup).
  // Returns whether there was a menu to open.
  virtual bool DoContextPopup(int x, int y);

 private:
  friend class TWinControl;  // unlinks its children when it is destroyed
  // Clears the form's ActiveControl when it is this control or lies inside it.
  void ReleaseFocus();

  TWinControl* parent_ = nullptr;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  bool visible_ = true;
  bool enabled_ = true;
  bool showHint_ = false;
  std::string text_;
  std::string hint_;
  TPopupMenu* popupMenu_ = nullptr;
  NativeView* native_ = nullptr;
};

// A control that holds other controls and can take the focus.
class CLASSLIB_API TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* owner);
  ~TWinControl() override;
  std::string ClassName() const override { return "TWinControl"; }

  int ControlCount() const { return static_cast<int>(controls_.size()); }
  TControl* Control(int index) const { return controls_.at(index); }

  int TabOrder() const { return tabOrder_; }
  void SetTabOrder(int order) { tabOrder_ = order; }
  bool TabStop() const { return tabStop_; }
  void SetTabStop(bool stop) { tabStop_ = stop; }

  // Usable and on a form: it may take the focus.
  virtual bool CanFocus() const;
  // Gives this control the focus of its form (becomes its ActiveControl); on a form itself,
  // makes the form Screen's active form. Throws EInvalidOperation when it cannot take it.
  void SetFocus();
  bool Focused() const;

 private:
  friend class TControl;
  std::vector<TControl*> controls_;
  int tabOrder_ = -1;
  bool tabStop_ = true;
};

class CLASSLIB_API EInvalidOperation : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace classlib
