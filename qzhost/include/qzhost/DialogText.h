// DialogText: the text-mode rendering of the objects that the form commands, the pop-up
// menus and the folder dialogs print ("dialog", "action", "popup-open", "folder-dialog", ...),
// and FormOutput, which sends them to the Output in JSON mode and renders them otherwise.
#pragma once

#include <ostream>

#include "qzhost/Output.h"

namespace qzhost {

// Writes object as lines for a person; false, writing nothing, for an object of another type.
bool RenderDialogText(std::ostream& out, const Json& object);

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

}  // namespace qzhost
