/*
 * Provides the commands with which a user's input to a modal form is imitated: click, type,
 * select, key and mousedown, plus dialog to show the form. A command finds the form from its
 * scope, finds the control, builds an action object and hands it to Perform with a refusal and a
 * function that does the work. Bad commands throw CommandError, while input that the form does not
 * accept is reported as an action that was not done. FormUi connects the commands to the tables
 * and owns the parts for pop-up menus and folder dialogs.
 */
#include "qzhost/modal/FormCommands.h"

#include <charconv>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "classlib/Grids.h"
#include "classlib/StdCtrls.h"
#include "qzhost/modal/DialogDescription.h"
#include "qzhost/modal/DialogText.h"

namespace qzhost {

namespace {

using classlib::TComponent;
using classlib::TControl;
using classlib::TCustomForm;

// Goes through FormUnder, so it also finds the form below an overlay such as a pop-up menu.
TCustomForm& OpenForm(const CommandCall& call) {
  TCustomForm* form = FormUnder(call.scope);
  if (form == nullptr) throw CommandError("no modal form is open");
  return *form;
}

// Tells a missing name from a component that is no control, as those two mistakes need different
// messages.
TControl& FindControl(TCustomForm& form, const std::string& name) {
  TComponent* component = form.FindComponent(name);
  if (component == nullptr)
    throw CommandError("the form " + FormName(form) + " has no control named '" + name + "'");
  auto* control = dynamic_cast<TControl*>(component);
  if (control == nullptr)
    throw CommandError(name + " is a " + component->ClassName() + ", not a control");
  return *control;
}

int ParseInt(const std::string& word, const char* what) {
  int value = 0;
  const char* end = word.data() + word.size();
  const auto [ptr, ec] = std::from_chars(word.data(), end, value);
  // The whole word must be used up: "12x" stops at x and fails, and a number too large for int
  // sets ec. A minus sign is accepted, so callers check the range themselves.
  if (ec != std::errc() || ptr != end || word.empty())
    throw CommandError(std::string(what) + " must be a whole number, not '" + word + "'");
  return value;
}

// control may be null, as for a key press, which gives a null "control" in the object.
Json Action(const char* action, const TCustomForm& form, const TControl* control) {
  return {{"type", "action"}, {"action", action}, {"control", ComponentNameJson(form, control)}};
}

// Runs the user's action under the application's error reporting, as a modal loop would
// dispatch it; an action whose handler failed has still been done.
bool Dispatch(const std::function<bool()>& act) {
  // Starts as true because an exception leaves act before the assignment; a click whose handler
  // threw then still counts as done.
  bool done = true;
  classlib::RunGuarded([&] { done = act(); });
  return done;
}

// Prints the action object: done, or not done and why.
void Report(Output& out, Json action, bool done, const char* reason) {
  action["done"] = done;
  if (!done) action["reason"] = reason;
  out.Emit(action);
}

// Runs act unless refusal says why the user cannot, then reports it.
void Perform(Output& out, Json action, const char* refusal, const std::function<bool()>& act,
             const char* failure) {
  // With a refusal, act is not run at all, so no handler of the form sees the input.
  if (refusal != nullptr) return Report(out, std::move(action), false, refusal);
  // The action object was built before act runs, so it needs nothing from a control that the
  // handler may change. The report is printed after act returns, hence below any output that the
  // handler caused.
  Report(out, std::move(action), Dispatch(act), failure);
}

// Both limits are inclusive, and the command word itself is not counted.
void Args(const CommandCall& call, std::size_t min, std::size_t max, const char* usage) {
  if (call.args().size() < min || call.args().size() > max)
    throw CommandError(std::string("usage: ") + usage);
}

using FormAction = void (*)(Output& out, CommandCall& call);

void DialogCommand(Output& out, CommandCall& call) {
  Args(call, 0, 0, "dialog");
  out.Emit(DescribeDialog(OpenForm(call)));
}

void Click(Output& out, CommandCall& call) {
  Args(call, 1, 1, "click CONTROL");
  TCustomForm& form = OpenForm(call);
  TControl& control = FindControl(form, call.args()[0]);
  Perform(
      out, Action("click", form, &control), control.InputRefusal(),
      [&] { return control.UserClick(); }, "refused");
}

// Edit boxes and combo boxes are handled apart because TypeRefusal and UserType are called on the
// concrete class. Other controls are an error in the command, not a refusal.
void Type(Output& out, CommandCall& call) {
  Args(call, 2, 2, "type CONTROL TEXT");
  TCustomForm& form = OpenForm(call);
  TControl& control = FindControl(form, call.args()[0]);
  const std::string text = call.args()[1];
  Json action = Action("type", form, &control);
  action["text"] = JsonText(text);
  const char* refusal = nullptr;
  // Set in both branches that get past the checks, so Perform does not receive an empty function.
  std::function<bool()> act;
  if (auto* edit = dynamic_cast<classlib::TEdit*>(&control)) {
    refusal = edit->TypeRefusal();
    act = [edit, text] { return edit->UserType(text); };
  } else if (auto* combo = dynamic_cast<classlib::TComboBox*>(&control)) {
    refusal = combo->TypeRefusal();
    act = [combo, text] { return combo->UserType(text); };
  } else {
    throw CommandError(call.args()[0] + " is a " + control.ClassName() +
                       "; type takes an edit box or a combo box");
  }
  Perform(out, std::move(action), refusal, act, "refused");
}

void Select(Output& out, CommandCall& call) {
  Args(call, 2, 2, "select CONTROL INDEX");
  TCustomForm& form = OpenForm(call);
  TControl& control = FindControl(form, call.args()[0]);
  const int index = ParseInt(call.args()[1], "INDEX");
  Json action = Action("select", form, &control);
  action["index"] = index;
  // Holds for combo boxes; a grid replaces it below with an answer for the particular row.
  const char* refusal = control.InputRefusal();
  std::function<bool()> act;
  if (auto* grid = dynamic_cast<classlib::TStringGrid*>(&control)) {
    // Rows count from zero: with 5 rows, 0 to 4 pass and 5 is an error. The check comes before
    // SelectRowRefusal, which thus sees existing rows only.
    if (index < 0 || index >= grid->RowCount())
      throw CommandError(call.args()[0] + " has no row " + std::to_string(index) + " (rows 0 to " +
                         std::to_string(grid->RowCount() - 1) + ")");
    refusal = grid->SelectRowRefusal(index);
    act = [grid, index] { return grid->UserSelectRow(index); };
  } else if (auto* combo = dynamic_cast<classlib::TComboBox*>(&control)) {
    const int count = combo->Items().Count();
    // An empty list has its own wording, since the range would otherwise read "0 to -1".
    if (index < 0 || index >= count)
      throw CommandError(call.args()[0] + " has no item " + std::to_string(index) +
                         (count == 0 ? " (its list is empty)"
                                     : " (items 0 to " + std::to_string(count - 1) + ")"));
    act = [combo, index] { return combo->UserSelectItem(index); };
  } else {
    throw CommandError(call.args()[0] + " is a " + control.ClassName() +
                       "; select takes a string grid or a combo box");
  }
  Perform(out, std::move(action), refusal, act, "refused");
}

// Keys go to the form and not to a named control, so there is no refusal to ask for beforehand.
// Each key brings its own reason for the case that nothing responded.
void Key(Output& out, CommandCall& call) {
  static const char* const kUsage = "key enter|escape|tab|shift+tab|alt+LETTER";
  Args(call, 1, 1, kUsage);
  TCustomForm& form = OpenForm(call);
  const std::string& key = call.args()[0];
  Json action = Action("key", form, nullptr);
  action["key"] = key;
  std::function<bool()> act;
  const char* failure = nullptr;
  if (key == "enter") {
    // Capturing the form by reference is enough, as Perform calls act before this function
    // returns.
    act = [&form] { return classlib::PressEnter(form); };
    failure = "no default button";
  } else if (key == "escape") {
    act = [&form] { return classlib::PressEscape(form); };
    failure = "no cancel button";
  } else if (key == "tab" || key == "shift+tab") {
    const bool forward = key == "tab";
    act = [&form, forward] { return classlib::PressTab(form, forward); };
    failure = "nothing to focus";
  } else if (key.size() == 5 && key.starts_with("alt+")) {
    const char letter = key[4];
    act = [&form, letter] { return classlib::PressAccelerator(form, letter); };
    failure = "no accelerator";
  } else {
    throw CommandError(std::string("usage: ") + kUsage);
  }
  Perform(out, std::move(action), nullptr, act, failure);
}

void MouseDown(Output& out, CommandCall& call) {
  static const char* const kUsage = "mousedown CONTROL left|right|middle [X Y]";
  // Args checks a range and would let three arguments through, but X and Y have to come as a pair.
  if (call.args().size() != 2 && call.args().size() != 4)
    throw CommandError(std::string("usage: ") + kUsage);
  TCustomForm& form = OpenForm(call);
  TControl& control = FindControl(form, call.args()[0]);
  const std::string& word = call.args()[1];
  // Both are set together, as a mouse event's shift state also names the pressed button. An
  // unknown word throws before they are used.
  classlib::TMouseButton button;
  classlib::TShiftState shift;
  if (word == "left") {
    button = classlib::TMouseButton::mbLeft;
    shift = classlib::ssLeft;
  } else if (word == "right") {
    button = classlib::TMouseButton::mbRight;
    shift = classlib::ssRight;
  } else if (word == "middle") {
    button = classlib::TMouseButton::mbMiddle;
    shift = classlib::ssMiddle;
  } else {
    throw CommandError(std::string("usage: ") + kUsage);
  }
  // Without coordinates the press lands at 0,0.
  int x = 0, y = 0;
  if (call.args().size() == 4) {
    x = ParseInt(call.args()[2], "X");
    y = ParseInt(call.args()[3], "Y");
  }
  Json action = Action("mousedown", form, &control);
  action["button"] = word;
  Perform(
      out, std::move(action), control.InputRefusal(),
      [&] { return control.UserMouseDown(button, shift, x, y); }, "refused");
}

}  // namespace

// Accepts null, for which both casts fail and the result is null. An overlay may also have no form
// below it, so callers must test the result.
classlib::TCustomForm* FormUnder(const ModalScope* scope) {
  if (const auto* form = dynamic_cast<const FormScope*>(scope)) return &form->form;
  if (const auto* overlay = dynamic_cast<const OverlayScope*>(scope)) return overlay->form();
  return nullptr;
}

// For tables of overlays, so that the form below can still be shown while they are open. The
// command keeps a reference to out, which must outlive the table.
void AddDialogCommand(CommandTable& table, Output& out) {
  table.Add({"dialog", "dialog", "shows the modal form under it and every control on it", true,
             [&out](CommandCall& call) { DialogCommand(out, call); }});
}

FormUi::FormUi(Output& out, Interpreter& interpreter, HostUserInterface& ui)
    : popup_(out, interpreter), folders_(out, interpreter) {
  AddDialogText(out);
  CommandTable& form = ui.formCommands();
  Output* output = &out;
  auto add = [&](const char* name, const char* usage, const char* summary, FormAction run) {
    // Captures the pointer and the function by value, because the command outlives add and its
    // parameters.
    form.Add(
        {name, usage, summary, true, [output, run](CommandCall& call) { run(*output, call); }});
  };
  add("dialog", "dialog", "shows the modal form and every control on it", DialogCommand);
  add("type", "type CONTROL TEXT", "replaces the text of an edit or combo box as typing would",
      Type);
  add("click", "click CONTROL", "clicks a control of the form as a user would", Click);
  add("select", "select CONTROL INDEX", "selects a row of a string grid or an item of a combo box",
      Select);
  add("key", "key enter|escape|tab|shift+tab|alt+LETTER", "presses a key on the form", Key);
  add("mousedown", "mousedown CONTROL left|right|middle [X Y]",
      "presses a mouse button over a control (right opens its pop-up menu)", MouseDown);

  CommandTable& ordinary = interpreter.commands();
  ordinary.Add(OutsideItsScope("dialog", "dialog", "shows the open modal form", "modal form"));
  // Takes usage and summary from the form's table, so the commands must have been added above
  // before Find is called.
  for (const char* name : {"type", "select", "key", "mousedown"})
    ordinary.Add(
        OutsideItsScope(name, form.Find(name)->usage, form.Find(name)->summary, "modal form"));
  ordinary.Add(OutsideItsScope("popup", "popup ITEM", "chooses an item of the open pop-up menu",
                               "pop-up menu"));
  ordinary.Add(OutsideItsScope("browse", "browse [select PATH|ok|cancel]",
                               "acts on the open folder dialog", "folder dialog"));
}

// A null pointer selects the simulated dialogs; otherwise both the pop-up and the folder part are
// switched to native ones.
void FormUi::Install(NativeModals* native) {
  popup_.Install();
  popup_.SetNative(native);
  folders_.Install(native != nullptr);
}

}  // namespace qzhost
