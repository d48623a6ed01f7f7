// The configure command: what the Configure entry runs. It shows the configuration dialog
// modally; when the dialog closes with OK (having saved the settings), it calls
// expert.RebuildMenus(true) under the hourglass cursor (HourGlass.h), which rebuilds the own
// entries and the directory menus from the new settings.
//
// Defined by the configuration dialog's unit (Config.cpp).
#pragma once

namespace qz {

class TQZExpert;

void RunConfigureCommand(TQZExpert& expert);

}  // namespace qz
