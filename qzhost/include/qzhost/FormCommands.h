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
// Wiring: the Ide's constructor calls RegisterFormCommands and keeps the state it returns; its
// Start calls InstallFormHandlers. The form commands own what they share (the output, the pop-up
// and folder-dialog handlers); the handlers are removed again when the commands are destroyed with
// the Ide.
#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "classlib/Forms.h"
#include "classlib/Menus.h"
#include "qzhost/DialogDescription.h"
#include "qzhost/DialogText.h"
#include "qzhost/Interpreter.h"
#include "qzhost/NativeModals.h"
#include "qzhost/Output.h"

namespace qzhost {

class Ide;

// A modal scope that opens over whatever was open (a pop-up menu, a folder dialog) and
// remembers the modal form under it, if any, for "dialog". Borrows the form.
class OverlayScope : public ModalScope {
 public:
  OverlayScope(const CommandTable& commands, classlib::TCustomForm* form)
      : ModalScope(commands), form_(form) {}
  classlib::TCustomForm* form() const { return form_; }

 private:
  classlib::TCustomForm* form_;
};

// The modal form that a scope is, or that it opened over; null for none.
classlib::TCustomForm* FormUnder(const ModalScope* scope);

// Adds "dialog" (the form under the scope) to a scope's command table.
void AddDialogCommand(CommandTable& table, FormOutput& out);

// What the form commands share: their output and the pop-up and folder-dialog handlers.
struct FormUiState;

// Adds the form commands to the Ide's form command table, "dialog", "type", "select", "key",
// "mousedown", "popup" and "browse" stubs to the ordinary commands (they say what is open),
// and creates the pop-up and folder-dialog handlers. text is the stream for text mode
// (borrowed; it must outlive the Ide). The commands and the caller share the state.
std::shared_ptr<FormUiState> RegisterFormCommands(Ide& ide, std::ostream& text);

// Installs the pop-up and folder-dialog handlers created by RegisterFormCommands; with native,
// pop-up menus are real menus too and folder dialogs the shell's own.
void InstallFormHandlers(FormUiState& state, NativeModals* native = nullptr);

}  // namespace qzhost
