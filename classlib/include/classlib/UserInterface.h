// The host's side of the class library: how modal UI is shown to the user and answered.
//
// The class library never talks to a user itself. Message boxes, modal forms and cursor
// changes go to the UserInterface that the host installs; without one, a headless default
// answers message boxes with their first button (Help aside; mrCancel when there is none),
// closes modal forms with mrCancel and keeps quiet.
#pragma once

#include "classlib/Api.h"

#include <exception>
#include <string>
#include <vector>

#include "classlib/Dialogs.h"

namespace classlib {

class TCustomForm;

struct CLASSLIB_API MessageBoxRequest {
  std::string text;
  TMsgDlgType type = TMsgDlgType::mtInformation;
  TMsgDlgButtons buttons = mbOK;
  int helpContext = 0;
};

class CLASSLIB_API UserInterface {
 public:
  virtual ~UserInterface() = default;
  // Shows a message box and returns the modal result of the button pressed.
  virtual int ShowMessageBox(const MessageBoxRequest& request) = 0;
  // Runs the modal loop of a form that ShowModal has made visible, until its ModalResult is
  // no longer mrNone (the user's actions set it). Returns when the loop ends.
  virtual void RunModalLoop(TCustomForm& form) = 0;
  // The screen cursor changed.
  virtual void CursorChanged(int cursor) = 0;
  // The application processes its pending messages (ProcessMessages).
  virtual void ProcessMessages() {}
  // A form was shown without a modal loop (Show), or hidden (Hide); a host with windows shows
  // it and takes it down again.
  virtual void FormShown(TCustomForm&) {}
  virtual void FormHidden(TCustomForm&) {}
  // The application's default error reporting (TApplication::HandleException) is about to show
  // an exception in its error box.
  virtual void ExceptionReported(const std::exception&) {}
};

// Installs the host's user interface (null restores the headless default). Not owned.
CLASSLIB_API void SetUserInterface(UserInterface* ui);
CLASSLIB_API UserInterface& GetUserInterface();

}  // namespace classlib
