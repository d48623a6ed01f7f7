// HostUserInterface: the class library's UserInterface for the host. Message boxes and modal
// forms are shown as events and answered by the lines that follow on the host's input, as a
// modal loop would read its user's actions; cursor changes are events.
//
//   * A message box emits message-box, then reads lines until "answer BUTTON" names one of
//     its buttons (anything else is an error and the box stays open), then emits
//     message-box-close.
//   * A modal form emits modal-open, then reads lines until the form's ModalResult is set,
//     then emits modal-close. The commands that act on the form come from formCommands():
//     "close" (the window's close button) is built in; form-specific commands (dialog, type,
//     click CONTROL, select, key, mousedown, popup, browse, ...) are added there by whoever
//     needs them, without touching the loop. Ordinary commands marked usable in a modal state
//     (menu, splash, editor, reg, help) work too.
//   * When the input ends while something is modal it is closed as the window's close button
//     would close it: a message box with Cancel if it has that button, else with its first
//     button; a form with UserClose (mrCancel). That is reported as an error and makes the
//     session fail.
//
// With a front end's NativeModals installed (SetNative), each of them is also a real window
// around the same loop, and forms shown without a loop (the splash form) are shown too.
//
// Borrows the Output, the Interpreter and the NativeModals.
#pragma once

#include <cstddef>
#include <exception>
#include <string>

#include "classlib/Forms.h"
#include "classlib/UserInterface.h"
#include "qzhost/modal/NativeModals.h"
#include "qzhost/output/Output.h"
#include "qzhost/script/Interpreter.h"

namespace qzhost {

// An open message box, for the commands of messageBoxCommands().
class MessageBoxScope final : public ModalScope {
 public:
  MessageBoxScope(const CommandTable& commands, const classlib::MessageBoxRequest& box)
      : ModalScope(commands), request(box) {}
  bool Finished() const override { return result != classlib::mrNone; }
  std::string Description() const override { return "a message box"; }

  const classlib::MessageBoxRequest& request;
  int result = classlib::mrNone;  // set by the answer
  std::string button;             // the name of the button pressed
};

// An open modal form, for the commands of formCommands().
class FormScope final : public ModalScope {
 public:
  FormScope(const CommandTable& commands, classlib::TCustomForm& modalForm)
      : ModalScope(commands), form(modalForm) {}
  bool Finished() const override { return form.ModalResult() != classlib::mrNone; }
  std::string Description() const override;

  classlib::TCustomForm& form;
};

class HostUserInterface final : public classlib::UserInterface {
 public:
  HostUserInterface(Output& out, Interpreter& interpreter);

  int ShowMessageBox(const classlib::MessageBoxRequest& request) override;
  void RunModalLoop(classlib::TCustomForm& form) override;
  void CursorChanged(int cursor) override;
  void ProcessMessages() override;
  void FormShown(classlib::TCustomForm& form) override;
  void FormHidden(classlib::TCustomForm& form) override;
  void ExceptionReported(const std::exception&) override { ++exceptionsReported_; }

  // The windows around the modal UI, or null for none (headless).
  void SetNative(NativeModals* native) { native_ = native; }

  // Commands while a modal form is innermost. Handlers get call.scope as a FormScope.
  CommandTable& formCommands() { return formCommands_; }
  // Commands while a message box is innermost. Handlers get call.scope as a MessageBoxScope.
  CommandTable& messageBoxCommands() { return messageBoxCommands_; }
  // Adds "answer" and "close" to the ordinary commands, where they explain what is (not) open.
  void AddOutsideCommands(CommandTable& table);
  // The input ended while something modal was open.
  bool abandonedModal() const { return abandoned_; }
  // Exceptions that the application's default error reporting has shown so far.
  std::size_t exceptionsReported() const { return exceptionsReported_; }

 private:
  // The message box's loop: the script's answer, or the close button's at the end of input.
  void RunMessageBox(MessageBoxScope& scope);

  Output& out_;
  Interpreter& interpreter_;
  CommandTable formCommands_;
  CommandTable messageBoxCommands_;
  bool abandoned_ = false;
  std::size_t exceptionsReported_ = 0;
  NativeModals* native_ = nullptr;
};

}  // namespace qzhost
