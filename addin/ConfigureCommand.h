// The configure command: what the Configure entry runs. It shows the configuration dialog
// modally; when the dialog closes with OK (having saved the settings), it calls
// expert.RebuildMenus(true) under the hourglass cursor (HourGlass.h), which rebuilds the own
// entries and the directory menus from the new settings.
//
// The configuration dialog's unit defines RunConfigureCommand. Until that unit is part of the
// add-in, a default definition in Exprt.cpp stands in for it and does nothing.
#pragma once

namespace qz {

class TQZExpert;

void RunConfigureCommand(TQZExpert& expert);

}  // namespace qz
