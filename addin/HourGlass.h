// Shows the hourglass screen cursor for as long as an object of this class lives, and sets the
// default cursor again when it ends, on every path (exceptions included). Used around the long
// operations that run on the user-interface thread: Refresh, the rebuild after Configure,
// saving the settings. Borrows the class library's Screen; does nothing without one.
#pragma once

#include "classlib/Controls.h"
#include "classlib/Forms.h"

namespace qz {

class HourGlassCursor {
 public:
  HourGlassCursor() {
    if (classlib::Screen != nullptr) classlib::Screen->SetCursor(classlib::crHourGlass);
  }
  ~HourGlassCursor() {
    if (classlib::Screen != nullptr) classlib::Screen->SetCursor(classlib::crDefault);
  }
  HourGlassCursor(const HourGlassCursor&) = delete;
  HourGlassCursor& operator=(const HourGlassCursor&) = delete;
};

}  // namespace qz
