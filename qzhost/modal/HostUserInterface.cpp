/*
 * Shows message boxes and modal forms as scopes of a command interpreter, and reports them and
 * cursor changes as output events. The constructor registers one text renderer per event type and
 * the commands that act on an open box or form. Showing a window emits its opening event, builds a
 * scope on the stack and passes it to RunModal, directly or through native_ when that is set; the
 * closing event then carries the result left in the scope or form. If the input ends first, a
 * fallback answer closes the window, and abandoned_ and the interpreter's failure mark are set.
 */
#include "qzhost/modal/HostUserInterface.h"

#include <algorithm>

#include "classlib/Dialogs.h"

namespace qzhost {

namespace {

// The buttons of a box that close it, in the order the box shows them, with their results.
struct Button {
  std::string name;
  int result;
};

// The outer loop fixes the order by the displayed names; the inner one finds the flag behind a
// name by asking for the name of each single flag in the set. A button whose modal result is
// mrNone is left out because pressing it does not end the box, and so is a name that matches
// nothing in kAll.
std::vector<Button> ClosingButtons(classlib::TMsgDlgButtons buttons) {
  static constexpr classlib::TMsgDlgBtn kAll[] = {
      classlib::mbYes,   classlib::mbNo,    classlib::mbOK,     classlib::mbCancel,
      classlib::mbAbort, classlib::mbRetry, classlib::mbIgnore, classlib::mbAll};
  std::vector<Button> closing;
  const std::vector<std::string> order = classlib::MsgDlgButtonNames(buttons);
  for (const std::string& name : order) {
    for (classlib::TMsgDlgBtn b : kAll) {
      if ((buttons & b) == 0 || classlib::MsgDlgButtonNames(b).front() != name) continue;
      const int result = classlib::ModalResultOf(b);
      if (result != classlib::mrNone) closing.push_back({name, result});
    }
  }
  return closing;
}

// Joins the names for a usage or error text, for example "yes|no|cancel"; an empty list gives an
// empty string.
std::string ButtonList(const std::vector<Button>& buttons) {
  std::string text;
  for (const Button& b : buttons) text += (text.empty() ? "" : "|") + b.name;
  return text;
}

void RenderCursor(std::ostream& out, const Json& o) { out << "cursor " << o["cursor"] << '\n'; }

// Writes one line such as "message box (KIND) [yes no]: TEXT", with the buttons parted by single
// spaces.
void RenderMessageBox(std::ostream& out, const Json& o) {
  out << "message box (" << PlainText(o["kind"]) << ") [";
  bool first = true;
  for (const Json& b : o["buttons"]) {
    out << (first ? "" : " ") << PlainText(b);
    first = false;
  }
  out << "]: " << PlainText(o["text"]) << '\n';
}

void RenderMessageBoxClose(std::ostream& out, const Json& o) {
  out << "message box closed: " << PlainText(o["button"]) << '\n';
}

void RenderModalOpen(std::ostream& out, const Json& o) {
  out << "modal form " << PlainText(o["form"]) << " opened: " << PlainText(o["caption"]) << '\n';
}

void RenderModalClose(std::ostream& out, const Json& o) {
  out << "modal form " << PlainText(o["form"]) << " closed with result " << o["result"] << '\n';
}

}  // namespace

// An unnamed form is described by its class name, the same fallback RunModalLoop uses for its
// events.
std::string FormScope::Description() const {
  return "the modal form " + (form.Name().empty() ? form.ClassName() : form.Name());
}

HostUserInterface::HostUserInterface(Output& out, Interpreter& interpreter)
    : out_(out), interpreter_(interpreter) {
  out.AddRenderer("cursor", RenderCursor);
  out.AddRenderer("message-box", RenderMessageBox);
  out.AddRenderer("message-box-close", RenderMessageBoxClose);
  out.AddRenderer("modal-open", RenderModalOpen);
  out.AddRenderer("modal-close", RenderModalClose);
  messageBoxCommands_.Add({"answer", "answer ok|yes|no|cancel|abort|retry|ignore",
                           "presses a button of the open message box", true, [](CommandCall& call) {
                             // The cast relies on this table being handed to MessageBoxScope
                             // objects and to no other scope type, as ShowMessageBox does.
                             auto& box = static_cast<MessageBoxScope&>(*call.scope);
                             const std::vector<Button> buttons =
                                 ClosingButtons(box.request.buttons);
                             if (call.args().size() != 1)
                               throw CommandError("usage: answer " + ButtonList(buttons));
                             const std::string& wanted = call.args()[0];
                             // The name must match exactly, case included. Both error paths throw
                             // before the scope is touched, so a wrong answer leaves the box
                             // without a result.
                             const auto it =
                                 std::find_if(buttons.begin(), buttons.end(),
                                              [&](const Button& b) { return b.name == wanted; });
                             if (it == buttons.end())
                               throw CommandError("the message box has no button '" + wanted +
                                                  "'; its buttons: " + ButtonList(buttons));
                             // Result and button name are set together, since the closing event
                             // reports both.
                             box.result = it->result;
                             box.button = it->name;
                           }});
  formCommands_.Add({"close", "close", "closes the modal form with its close button (cancel)", true,
                     [](CommandCall& call) {
                       if (!call.args().empty()) throw CommandError("usage: close");
                       // Valid because formCommands_ is given to FormScope objects in
                       // RunModalLoop. The command stores no result itself; the outcome is read
                       // from the form afterwards.
                       auto& scope = static_cast<FormScope&>(*call.scope);
                       scope.form.UserClose();
                     }});
}

void HostUserInterface::AddOutsideCommands(CommandTable& table) {
  // These two names repeat the ones the constructor gives the scoped commands, so a rename has to
  // be made in both places.
  table.Add(OutsideItsScope("answer", "answer BUTTON", "presses a button of the open message box",
                            "message box"));
  table.Add(OutsideItsScope("close", "close", "closes the open modal form", "modal form"));
}

int HostUserInterface::ShowMessageBox(const classlib::MessageBoxRequest& request) {
  Json buttons = Json::array();
  for (const std::string& name : classlib::MsgDlgButtonNames(request.buttons))
    buttons.push_back(name);
  // Emitted before the scope runs, so the box appears in the output ahead of whatever the commands
  // inside it write.
  out_.Emit({{"type", "message-box"},
             {"kind", classlib::MsgDlgTypeName(request.type)},
             {"buttons", buttons},
             {"text", JsonText(request.text)}});

  // The scope lives on this stack frame and the callback below holds it by reference, so a native
  // front end has to finish with both before its ShowMessageBox returns.
  MessageBoxScope scope(messageBoxCommands_, request);
  if (native_ != nullptr)
    native_->ShowMessageBox(scope, [&] { RunMessageBox(scope); });
  else
    RunMessageBox(scope);
  // Read after either path has ended, so an answer stored in the scope by a command, by the native
  // side or by the end-of-input fallback is reported alike.
  out_.Emit({{"type", "message-box-close"}, {"button", scope.button}, {"result", scope.result}});
  return scope.result;
}

void HostUserInterface::RunMessageBox(MessageBoxScope& scope) {
  const classlib::MessageBoxRequest& request = scope.request;
  // A false return is treated as the input having ended with the box still open, so an answer must
  // be chosen here for the waiting caller.
  if (!interpreter_.RunModal(scope)) {
    // The window's close button: Cancel where the box has it, else its first button.
    const std::vector<Button> closing = ClosingButtons(request.buttons);
    const auto cancel = std::find_if(closing.begin(), closing.end(),
                                     [](const Button& b) { return b.name == "cancel"; });
    // For a box with yes, no and cancel this picks cancel; for one showing yes and then no it
    // picks yes. A box with no closing button at all still gets mrCancel, so the caller receives a
    // definite result.
    if (cancel != closing.end()) {
      scope.result = cancel->result;
      scope.button = cancel->name;
    } else if (!closing.empty()) {
      scope.result = closing.front().result;
      scope.button = closing.front().name;
    } else {
      scope.result = classlib::mrCancel;
      scope.button = "cancel";
    }
    abandoned_ = true;
    interpreter_.MarkFailed();
    out_.Error("the input ended while a message box was open; closed it with '" + scope.button +
               "'");
  }
}

void HostUserInterface::RunModalLoop(classlib::TCustomForm& form) {
  // Copied once up front, so the opening event, the closing event and the error show the same name
  // even if the form is renamed while it is open.
  const std::string name = form.Name().empty() ? form.ClassName() : form.Name();
  out_.Emit(
      {{"type", "modal-open"}, {"form", JsonText(name)}, {"caption", JsonText(form.Caption())}});
  FormScope scope(formCommands_, form);
  const auto run = [&] {
    if (!interpreter_.RunModal(scope)) {
      form.UserClose();
      // UserClose may leave the result at mrNone; forcing mrCancel gives the code that opened the
      // form a result that means closed.
      if (form.ModalResult() == classlib::mrNone) form.SetModalResult(classlib::mrCancel);
      abandoned_ = true;
      interpreter_.MarkFailed();
      out_.Error("the input ended while the modal form " + name +
                 " was open; closed it with its close button");
    }
  };
  if (native_ != nullptr)
    native_->ShowModalForm(scope, run);
  else
    run();
  // The result is read from the form itself, so the form must outlive the modal run.
  out_.Emit({{"type", "modal-close"}, {"form", JsonText(name)}, {"result", form.ModalResult()}});
}

void HostUserInterface::CursorChanged(int cursor) {
  // The event goes out with or without a native front end; the three methods below do nothing when
  // native_ is null.
  out_.Emit({{"type", "cursor"}, {"cursor", cursor}});
  if (native_ != nullptr) native_->CursorChanged(cursor);
}

void HostUserInterface::ProcessMessages() {
  if (native_ != nullptr) native_->ProcessMessages();
}

void HostUserInterface::FormShown(classlib::TCustomForm& form) {
  if (native_ != nullptr) native_->FormShown(form);
}

void HostUserInterface::FormHidden(classlib::TCustomForm& form) {
  if (native_ != nullptr) native_->FormHidden(form);
}

}  // namespace qzhost
