// WindowText: the text-mode rendering of what the commands of the windows print ("screenshot",
// "native-menu", "native-dialog", "native-window", "native-splash", "native-cursor"; their
// JSON objects are in docs/json.md). Output uses it for those types.
#pragma once

#include <ostream>

#include "qzhost/Output.h"

namespace qzhost {

// Writes object as lines for a person; false, writing nothing, for an object of another type.
bool RenderWindowText(std::ostream& out, const Json& object);

}  // namespace qzhost
