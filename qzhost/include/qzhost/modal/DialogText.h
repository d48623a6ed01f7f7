// DialogText: the text form of the objects that the form commands, the pop-up menus and the
// folder dialogs print ("dialog", "action", "popup-open", "folder-dialog", ...).
#pragma once

#include "qzhost/output/Output.h"

namespace qzhost {

// Adds their text forms to output.
void AddDialogText(Output& output);

}  // namespace qzhost
