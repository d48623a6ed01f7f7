// FormCommands: what the host's user does on a modal form. What the user sees of it is
// DialogDescription's (the JSON objects) and DialogText's (their text rendering).
//
// While a modal form is open these commands are read from the input (HostUserInterface's
// modal loop consults them before the ordinary ones):
//
//   dialog                          every component of the form, with its state
//   type CONTROL TEXT               replaces an edit or combo box's text as typing would
//   click CONTROL                   the user's click (a button's ModalResult closes the form)
//   select CONTROL INDEX            picks a grid row or a combo box item
//   key enter|escape|tab|shift+tab|alt+LETTER
//   mousedown CONTROL left|right|middle [X Y]
//
// Each action prints one "action" object after the action has returned; whatever the action
// causes (message boxes, cursor changes, pop-up menus, nested forms, folder dialogs) prints
// before it, as it happens. A control that refuses the action takes none, and the action
// object says so with the control's own reason ("done":false, "reason": "hidden", "disabled",
// "read-only", "list-only", "fixed row"); an unknown control name is an error. Exceptions
// from the form's handlers go to the application's default error reporting (an error box),
// as they would from a modal loop. Pop-up menus (PopupUi.h) and folder dialogs
// (FolderDialogUi.h) are modal scopes of their own, opened over the form.
//
// FormUi owns what the form commands share, the pop-up and folder-dialog handlers; the Ide owns
// one for its life and the commands borrow it. Its handlers are installed by Install (at start-up)
// and removed again when it is destroyed.
#pragma once

#include <ostream>

#include "qzhost/modal/FolderDialogUi.h"
#include "qzhost/modal/HostUserInterface.h"
#include "qzhost/modal/NativeModals.h"
#include "qzhost/modal/OverlayScope.h"
#include "qzhost/modal/PopupUi.h"
#include "qzhost/output/Output.h"
#include "qzhost/script/Interpreter.h"

namespace qzhost {

class FormUi {
 public:
  // Adds the form commands to ui's form command table; "dialog", "type", "select", "key",
  // "mousedown", "popup" and "browse" to the ordinary commands of interpreter (outside their
  // scope they say what is open); and the text form of what they print to out. Borrows all
  // three, which must outlive it.
  FormUi(Output& out, Interpreter& interpreter, HostUserInterface& ui);
  FormUi(const FormUi&) = delete;
  FormUi& operator=(const FormUi&) = delete;

  // Installs the pop-up and folder-dialog handlers; with native, pop-up menus are real menus
  // too and folder dialogs the shell's own.
  void Install(NativeModals* native = nullptr);

 private:
  PopupUi popup_;
  FolderDialogUi folders_;
};

}  // namespace qzhost
