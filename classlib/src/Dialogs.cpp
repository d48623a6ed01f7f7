// Message boxes: the names of their types and buttons, the results of the buttons, and
// MessageDlg, which hands the box to the host's user interface.
#include "classlib/Dialogs.h"

#include <array>
#include <utility>

#include "classlib/Forms.h"
#include "classlib/SysUtils.h"
#include "classlib/UserInterface.h"

namespace classlib {

namespace {

struct ButtonInfo {
  TMsgDlgBtn button;
  const char* name;
  int modalResult;
};

// In the order a box shows its buttons.
constexpr std::array<ButtonInfo, 9> kButtons{{
    {mbYes, "yes", mrYes},
    {mbNo, "no", mrNo},
    {mbOK, "ok", mrOk},
    {mbCancel, "cancel", mrCancel},
    {mbAbort, "abort", mrAbort},
    {mbRetry, "retry", mrRetry},
    {mbIgnore, "ignore", mrIgnore},
    {mbAll, "all", mrAll},
    {mbHelp, "help", mrNone},
}};

}  // namespace

std::string MsgDlgTypeName(TMsgDlgType type) {
  switch (type) {
    case TMsgDlgType::mtWarning:
      return "warning";
    case TMsgDlgType::mtError:
      return "error";
    case TMsgDlgType::mtInformation:
      return "information";
    case TMsgDlgType::mtConfirmation:
      return "confirmation";
    case TMsgDlgType::mtCustom:
      return "custom";
  }
  return "custom";
}

std::vector<std::string> MsgDlgButtonNames(TMsgDlgButtons buttons) {
  std::vector<std::string> names;
  for (const ButtonInfo& info : kButtons) {
    if ((buttons & info.button) != 0) names.emplace_back(info.name);
  }
  return names;
}

int ModalResultOf(TMsgDlgBtn button) {
  for (const ButtonInfo& info : kButtons) {
    if (info.button == button) return info.modalResult;
  }
  throw Exception("Not a single message box button: " +
                  std::to_string(static_cast<unsigned>(button)));
}

int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext) {
  MessageBoxRequest request;
  request.text = text;
  request.type = type;
  request.buttons = buttons;
  request.helpContext = helpContext;
  return GetUserInterface().ShowMessageBox(request);
}

}  // namespace classlib
