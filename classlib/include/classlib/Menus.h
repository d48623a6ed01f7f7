// Menu items and pop-up menus.
//
// A TMenuItem is a component (its owner, usually the form, destroys it) and a node of a menu
// tree: Add puts an item under another. The tree does not own what has an owner: destroying an
// item takes it out of its parent item, detaches its sub-items that have an owner (their owner
// destroys them) and destroys the sub-items that have none (items built in code with a null
// owner belong to the item they were added to).
//
// A TPopupMenu holds a root item whose sub-items are the menu's commands. Popup hands the menu
// to the pop-up handler that the host installs (SetPopupHandler); the host shows it, lets its
// user choose an item and calls that item's UserClick. Without a handler a pop-up menu opens
// nowhere. A control with a PopupMenu opens it on the user's right mouse-down
// (TControl::DoContextPopup): the control becomes the menu's PopupComponent and Popup gets the
// point in the control's coordinates.
#pragma once

#include "classlib/Api.h"

#include <functional>
#include <string>
#include <vector>

#include "classlib/Classes.h"

namespace classlib {

class CLASSLIB_API EMenuError : public Exception {
 public:
  using Exception::Exception;
};

class CLASSLIB_API TMenuItem : public TComponent {
 public:
  explicit TMenuItem(TComponent* owner);
  ~TMenuItem() override;
  std::string ClassName() const override { return "TMenuItem"; }

  // The caption, with "&" before the accelerator letter; "-" makes the item a separator line.
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption) { caption_ = caption; }
  bool IsLine() const { return caption_ == "-"; }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled) { enabled_ = enabled; }
  bool Visible() const { return visible_; }
  void SetVisible(bool visible) { visible_ = visible; }
  bool Checked() const { return checked_; }
  void SetChecked(bool checked) { checked_ = checked; }

  // The item this one is a sub-item of, or null (borrowed).
  TMenuItem* Parent() const { return parent_; }
  // The position among the parent's sub-items, or -1 without a parent.
  int MenuIndex() const;

  int Count() const { return static_cast<int>(items_.size()); }
  // The sub-item at index (borrowed). Throws EMenuError when the index is out of range.
  TMenuItem* Items(int index) const;
  int IndexOf(const TMenuItem* item) const;
  // Appends (or, for Insert, places at index, 0 to Count()) an item, taking it out of its
  // former parent first. Throws EMenuError for a null item, for this item or one of its
  // parents, and for an index out of range; nothing changes then.
  void Add(TMenuItem* item);
  void Insert(int index, TMenuItem* item);
  // Takes a sub-item out of this item without destroying it; nothing when it is not one.
  void Remove(TMenuItem* item);
  // The first sub-item whose caption, with its "&" markers removed, equals caption (compared
  // without regard to ASCII case), or null.
  TMenuItem* Find(const std::string& caption) const;

  TNotifyEvent OnClick;
  // Raises OnClick, as a choice by the user or by code does.
  virtual void Click();
  // The user chose the item: raises OnClick and returns true when the item is a command
  // (no sub-items, not a separator) and it and all its parents are enabled and visible;
  // otherwise does nothing and returns false.
  bool UserClick();
  // Why the user cannot choose the item: "hidden" (it or an item above it is hidden), else
  // "disabled", "submenu", "separator"; null when UserClick would choose it.
  const char* ChooseRefusal() const;

 private:
  std::string caption_;
  bool enabled_ = true;
  bool visible_ = true;
  bool checked_ = false;
  TMenuItem* parent_ = nullptr;
  std::vector<TMenuItem*> items_;
};

class CLASSLIB_API TPopupMenu : public TComponent {
 public:
  explicit TPopupMenu(TComponent* owner);
  ~TPopupMenu() override;
  std::string ClassName() const override { return "TPopupMenu"; }

  // The root item; its sub-items are the menu's commands. Owned by the menu.
  TMenuItem& Items() { return items_; }
  const TMenuItem& Items() const { return items_; }

  // The component that opened the menu last, as its opener sets it, or null (borrowed).
  TComponent* PopupComponent() const { return popupComponent_; }
  void SetPopupComponent(TComponent* component) { popupComponent_ = component; }
  // Where the menu opened last.
  int PopupX() const { return popupX_; }
  int PopupY() const { return popupY_; }

  // Raised by Popup before the menu is shown.
  TNotifyEvent OnPopup;
  // Opens the menu at (x, y): records the point, raises OnPopup, then hands the menu to the
  // installed pop-up handler, which returns when its user has chosen an item or dismissed
  // the menu. Nothing is shown when no handler is installed.
  virtual void Popup(int x, int y);

 private:
  TMenuItem items_{nullptr};
  TComponent* popupComponent_ = nullptr;
  int popupX_ = 0;
  int popupY_ = 0;
};

// The host's way of showing a pop-up menu. It receives the menu and the point where it opens;
// the menu is borrowed for the duration of the call.
using TPopupHandler = std::function<void(TPopupMenu& menu, int x, int y)>;
// Installs the host's pop-up handler (an empty one restores the default, which shows
// nothing). Returns the handler that was installed before.
CLASSLIB_API TPopupHandler SetPopupHandler(TPopupHandler handler);

}  // namespace classlib
