// PopupUi: the class library's pop-up handler for the host. An open pop-up menu is modal for
// the host's user: it prints popup-open with the menu's items and reads lines until
//
//   popup ITEM   chooses an item, by its caption exactly as shown or by its component name;
//                a hidden, disabled, separator or sub-menu item is not chosen (the action
//                says why) and the menu stays open
//   close        closes the menu, nothing chosen
//
// "dialog" (the form under the menu) and the ordinary commands usable in a modal state work
// while it is open. When the menu has closed, popup-close names the chosen item and then the
// item's click runs (under the application's default error reporting). The input ending
// while a menu is open closes it with nothing chosen, reports that and fails the session.
//
// Borrows the Output and the Interpreter. Install replaces the class library's handler;
// the destructor restores the one it replaced.
#pragma once

#include <string>

#include "classlib/Menus.h"
#include "qzhost/modal/NativeModals.h"
#include "qzhost/modal/OverlayScope.h"
#include "qzhost/script/Interpreter.h"

namespace qzhost {

// An open pop-up menu, for the commands of PopupUi.
class PopupScope final : public OverlayScope {
 public:
  PopupScope(const CommandTable& commands, classlib::TPopupMenu& popupMenu,
             classlib::TCustomForm* form)
      : OverlayScope(commands, form), menu(popupMenu) {}
  bool Finished() const override { return closed; }
  std::string Description() const override;

  classlib::TPopupMenu& menu;
  classlib::TMenuItem* chosen = nullptr;  // borrowed from the menu
  bool closed = false;
};

class PopupUi {
 public:
  PopupUi(Output& out, Interpreter& interpreter);
  PopupUi(const PopupUi&) = delete;
  PopupUi& operator=(const PopupUi&) = delete;
  ~PopupUi();

  // Makes Show the class library's pop-up handler.
  void Install();
  // The real menus around the pop-up's loop, or null for none (borrowed).
  void SetNative(NativeModals* native) { native_ = native; }
  // Shows menu (opened at x, y) to the user until an item is chosen or it is closed, then
  // runs the chosen item's click.
  void Show(classlib::TPopupMenu& menu, int x, int y);

 private:
  void Choose(PopupScope& scope, const CommandCall& call);

  Output& out_;
  Interpreter& interpreter_;
  CommandTable commands_;
  bool installed_ = false;
  NativeModals* native_ = nullptr;
  classlib::TPopupHandler previous_;
};

}  // namespace qzhost
