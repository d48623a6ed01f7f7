// FormCommands: what the host's user sees of a modal form and does on it.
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
// before it, as it happens. A hidden or disabled control takes no action, which the action
// object says ("done":false with a reason); an unknown control name is an error. Exceptions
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
#include "qzhost/Interpreter.h"
#include "qzhost/Output.h"

namespace qzhost {

class Ide;

// Prints the objects of the form commands: through the Output in JSON mode, as lines for a
// person on the text stream otherwise (objects of other types go to the Output's own text
// rendering). Borrows both.
class FormOutput {
 public:
  FormOutput(Output& out, std::ostream& text) : out_(out), text_(text) {}
  void Emit(const Json& object);
  Output& output() { return out_; }

 private:
  Output& out_;
  std::ostream& text_;
};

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

// The name the host shows for a form: its component name, or its class when it has none.
std::string FormName(const classlib::TCustomForm& form);

// {"type":"dialog",...}: the form and every component it owns, in creation order.
Json DescribeDialog(const classlib::TCustomForm& form);

// The sub-items of a menu item (a pop-up menu's Items()): caption, name, enabled, visible,
// checked and their own sub-items.
Json MenuItemsJson(const classlib::TMenuItem& parent);

// Adds "dialog" (the form under the scope) to a scope's command table.
void AddDialogCommand(CommandTable& table, FormOutput& out);

// What the form commands share: their output and the pop-up and folder-dialog handlers.
struct FormUiState;

// Adds the form commands to the Ide's form command table, "dialog", "type", "select", "key",
// "mousedown", "popup" and "browse" stubs to the ordinary commands (they say what is open),
// and creates the pop-up and folder-dialog handlers. text is the stream for text mode
// (borrowed; it must outlive the Ide). The commands and the caller share the state.
std::shared_ptr<FormUiState> RegisterFormCommands(Ide& ide, std::ostream& text);

// Installs the pop-up and folder-dialog handlers created by RegisterFormCommands.
void InstallFormHandlers(FormUiState& state);

}  // namespace qzhost
