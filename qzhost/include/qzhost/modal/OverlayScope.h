// OverlayScope: a modal scope that opens over whatever was open (a pop-up menu, a folder
// dialog) and remembers the modal form under it, if any, so that "dialog" still shows that form.
#pragma once

#include "classlib/Forms.h"
#include "qzhost/output/Output.h"
#include "qzhost/script/Interpreter.h"

namespace qzhost {

// Borrows the form and the command table.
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

// Adds "dialog" (the form under the scope) to a scope's command table, printing through out
// (borrowed; it must outlive the table).
void AddDialogCommand(CommandTable& table, Output& out);

}  // namespace qzhost
