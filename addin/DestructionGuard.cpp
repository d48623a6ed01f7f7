#include "DestructionGuard.h"

#include <string>

#include "classlib/Dialogs.h"

namespace qz {

void ShowDestructionError(std::string_view message) noexcept {
  try {
    std::string text = "Destruction Error \r\n";
    text += message;
    classlib::MessageDlg(text, classlib::TMsgDlgType::mtError, classlib::mbOK, 0);
  } catch (...) {
    // A destructor has nowhere to pass a failure of the box itself on to.
  }
}

}  // namespace qz
