// Modal message boxes. The host's user interface decides how a box is shown and answered.
#pragma once

#include "classlib/Api.h"

#include <string>
#include <vector>

namespace classlib {

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn : unsigned {
  mbYes = 1u << 0,
  mbNo = 1u << 1,
  mbOK = 1u << 2,
  mbCancel = 1u << 3,
  mbAbort = 1u << 4,
  mbRetry = 1u << 5,
  mbIgnore = 1u << 6,
  mbAll = 1u << 7,
  mbHelp = 1u << 8,
};
using TMsgDlgButtons = unsigned;  // a set of TMsgDlgBtn
inline constexpr TMsgDlgButtons mbYesNoCancel = mbYes | mbNo | mbCancel;
inline constexpr TMsgDlgButtons mbOKCancel = mbOK | mbCancel;

// "warning", "error", "information", "confirmation", "custom".
CLASSLIB_API std::string MsgDlgTypeName(TMsgDlgType type);
// The buttons in the order a box shows them, each as "yes", "no", "ok", "cancel", "abort",
// "retry", "ignore", "all", "help". Bits that name no button are ignored.
CLASSLIB_API std::vector<std::string> MsgDlgButtonNames(TMsgDlgButtons buttons);
// The modal result a button gives (mrYes for mbYes, ...; mrNone for mbHelp, which closes no
// box). Throws Exception for a value that is not exactly one button.
CLASSLIB_API int ModalResultOf(TMsgDlgBtn button);

// Shows a modal message box and returns the modal result of the button the user pressed
// (mrCancel when the box was closed without one).
CLASSLIB_API int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                            int helpContext);

}  // namespace classlib
