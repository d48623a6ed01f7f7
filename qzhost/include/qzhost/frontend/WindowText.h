// WindowText: the text form of what the commands of the windows print ("screenshot",
// "native-menu", "native-dialog", "native-window", "native-splash", "native-cursor"; their
// JSON objects are in docs/json.md). Portable, so that every platform's tests check it.
#pragma once

#include "qzhost/output/Output.h"

namespace qzhost {

// Adds their text forms to output.
void AddWindowText(Output& output);

}  // namespace qzhost
