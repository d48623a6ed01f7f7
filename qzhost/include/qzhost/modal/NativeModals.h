// NativeModals: what a front end with windows adds to the host's modal UI. The host core keeps
// the truth and the command language (HostUserInterface, PopupUi): it prints the events and runs
// the modal loop that reads the script's answers. A front end shows the same thing as a real
// window around that loop and closes the window with the answer the loop found; its user's
// answers in the window end the loop as the script's would (ReadAbandoned).
//
// Each Show... gets the scope and run, the host's own loop for it. run() returns once the scope
// is finished (the answer set: a button, a modal result, a chosen item) or the input ended
// (then run() has set the answer that closes it). The call returns once the window is gone.
//
// Installed with HostUserInterface::SetNative and PopupUi::SetNative; borrowed.
#pragma once

#include <functional>

#include "classlib/Forms.h"

namespace qzhost {

class MessageBoxScope;
class FormScope;
class PopupScope;

class NativeModals {
 public:
  virtual ~NativeModals() = default;
  // A real message box for scope.request; closed with scope.result.
  virtual void ShowMessageBox(MessageBoxScope& scope, const std::function<void()>& run) = 0;
  // The modal form as a real window, its controls mirrored, while run() runs.
  virtual void ShowModalForm(FormScope& scope, const std::function<void()>& run) = 0;
  // The pop-up menu as a real menu at x, y of its PopupComponent (form coordinates of the
  // control); closed once scope has an answer.
  virtual void ShowPopup(PopupScope& scope, int x, int y, const std::function<void()>& run) = 0;
  // A form shown or hidden without a modal loop (the splash form).
  virtual void FormShown(classlib::TCustomForm& form) = 0;
  virtual void FormHidden(classlib::TCustomForm& form) = 0;
  // The screen cursor became cursor (crDefault, crHourGlass, ...).
  virtual void CursorChanged(int cursor) = 0;
  // Handles the window messages waiting, then returns.
  virtual void ProcessMessages() = 0;
};

}  // namespace qzhost
