/*
 * Lets commands act on an open modal form as its user would, and describes the form and the
 * outcome of each action. RegisterFormCommands builds one shared state and binds it to the
 * commands. An action command takes the form from the call's scope, works out what to do and hands
 * it to Perform, which runs it and reports the result. Results travel as JSON objects through
 * FormOutput::Emit, which prints them as they are or has RenderText turn them into text, so the
 * code that builds an object and the code that renders it must agree on its keys.
 */
#include "qzhost/FormCommands.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "classlib/Buttons.h"
#include "classlib/ExtCtrls.h"
#include "classlib/Grids.h"
#include "classlib/Panel.h"
#include "classlib/StdCtrls.h"
#include "qzhost/FolderDialogUi.h"
#include "qzhost/Ide.h"
#include "qzhost/PopupUi.h"

namespace qzhost {

// What the form commands share; shared by the commands (FormCommand) and the Ide.
struct FormUiState {
  FormUiState(Ide& ide, std::ostream& text)
      : out(ide.output(), text), popup(out, ide.interpreter()), folders(out, ide.interpreter()) {}
  // Must stay declared before popup and folders: both are constructed with it, and members are
  // constructed in the order of their declaration.
  FormOutput out;
  PopupUi popup;
  FolderDialogUi folders;
};

namespace {

using classlib::TComponent;
using classlib::TControl;
using classlib::TCustomForm;

// ---- Text mode -------------------------------------------------------------------------

std::string Str(const Json& value) {
  // A string loses its JSON quotes here, null becomes empty text and anything else keeps its JSON
  // spelling, so the number 3 prints as 3.
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return "";
  return value.dump();
}

// A text as a quoted JSON string, so that control characters show as escapes.
std::string Quoted(const Json& value) { return value.is_null() ? "(none)" : value.dump(); }

// Reads the arrays that MenuItemsJson builds. Indexing a const Json does not add a missing key, so
// "caption", "name" and "items" have to be present in each item, while the three flags have
// defaults. An item without a submenu carries an empty array, which ends the recursion.
void RenderMenuItems(std::ostream& out, const Json& items, std::size_t depth) {
  for (const Json& item : items) {
    out << std::string(depth * 2, ' ') << Quoted(item["caption"]);
    if (const std::string name = Str(item["name"]); !name.empty()) out << " [" << name << ']';
    if (!item.value("enabled", true)) out << " disabled";
    if (!item.value("visible", true)) out << " hidden";
    if (item.value("checked", false)) out << " checked";
    out << '\n';
    RenderMenuItems(out, item["items"], depth + 1);
  }
}

// Expects an object from DescribeDialog. The keys of the head are read without a test for their
// presence, which works because ComponentJson puts them into each component, with null where they
// do not apply.
void RenderDialog(std::ostream& out, const Json& o) {
  out << "form " << Str(o["form"]) << " (" << Str(o["class"]) << ") " << Quoted(o["caption"])
      << ", modal result " << o["modalResult"] << ", focus "
      << (o["focus"].is_null() ? "none" : Str(o["focus"])) << '\n';
  // Shown in the head of a component's line, or on lines of their own below it.
  static const char* const kHead[] = {"class", "parent", "enabled", "visible", "usable",
                                      "left",  "top",    "width",   "height"};
  for (const auto& [name, c] : o["controls"].items()) {
    out << "  " << name << " (" << Str(c["class"]) << ')';
    if (!c["parent"].is_null()) out << " on " << Str(c["parent"]);
    // left stands for all four numbers: ComponentJson sets them together for a control and leaves
    // them null for other components.
    if (!c["left"].is_null())
      out << " at " << c["left"] << ',' << c["top"] << " size " << c["width"] << 'x' << c["height"];
    // A null flag equals neither true nor false, so a component that has no such state adds no
    // word here.
    if (c["visible"] == false) out << " hidden";
    if (c["enabled"] == false) out << " disabled";
    // Shown only when the component's own flags do not explain it, since "hidden" or "disabled"
    // already tells why it cannot be used.
    if (c["usable"] == false && c["visible"] == true && c["enabled"] == true) out << " unusable";
    // "items" holds plain strings for a combo box but objects for a pop-up menu, and the first
    // element tells which. An empty list counts as plain and prints as items=[].
    const bool menuItems = c.contains("items") && !c["items"].empty() && c["items"][0].is_object();
    for (const auto& [key, value] : c.items()) {
      if (std::find(std::begin(kHead), std::end(kHead), key) != std::end(kHead)) continue;
      if (key == "cells" || (key == "items" && menuItems)) continue;
      // Leaves out what is not set, such as a null glyph or focusControl, and an empty hint. Other
      // empty texts are shown, so an empty edit box prints text="".
      if (value.is_null() || (key == "hint" && value == "")) continue;
      out << ' ' << key << '=' << value.dump();
    }
    out << '\n';
    if (c.contains("cells")) {
      // Counts from 0, the same numbering that Select checks its INDEX against.
      int row = 0;
      for (const Json& cells : c["cells"]) {
        out << "      " << row++ << ':';
        for (const Json& cell : cells) out << ' ' << cell.dump();
        out << '\n';
      }
    }
    // Depth 3 indents by six blanks, in line with the rows of a grid.
    if (menuItems) RenderMenuItems(out, c["items"], 3);
  }
}

// Renders what Report emits. A key action with key "enter", a null control and done false prints
// "key enter: not done (no default button)"; a click on OK that worked prints "click OK: done".
// "reason" is read only when the action was not done, the one case in which Report adds it.
void RenderAction(std::ostream& out, const Json& o) {
  std::string action = Str(o["action"]);
  std::replace(action.begin(), action.end(), '-', ' ');  // "browse-ok" reads "browse ok"
  out << action;
  if (!o["control"].is_null()) out << ' ' << Str(o["control"]);
  // Words with a fixed form or numbers are printed bare; the free texts in the next loop are
  // quoted, so that blanks and control characters in them stay visible.
  for (const char* key : {"button", "key", "index"})
    if (o.contains(key)) out << ' ' << Str(o[key]);
  for (const char* key : {"text", "item", "path"})
    if (o.contains(key)) out << ' ' << Quoted(o[key]);
  if (o.value("done", false))
    out << ": done\n";
  else
    out << ": not done (" << Str(o["reason"]) << ")\n";
}

// Renders the objects of the form commands; false for any other type.
bool RenderText(std::ostream& out, const Json& o) {
  // An object without a type gets the empty string, which matches no branch and so returns false.
  const std::string type = o.value("type", "");
  if (type == "dialog") {
    RenderDialog(out, o);
  } else if (type == "action") {
    RenderAction(out, o);
  } else if (type == "popup-open") {
    out << "pop-up menu " << Str(o["menu"]) << " opened";
    if (!o["component"].is_null()) out << " on " << Str(o["component"]);
    out << ":\n";
    RenderMenuItems(out, o["items"], 1);
  } else if (type == "popup-close") {
    out << "pop-up menu " << Str(o["menu"])
        << " closed: " << (o["chosen"].is_null() ? "nothing chosen" : "chose " + Str(o["chosen"]))
        << '\n';
  } else if (type == "folder-dialog") {
    out << "folder dialog " << Quoted(o["caption"]) << ", title " << Quoted(o["title"])
        << ", flags " << o["flags"] << ", owner " << o["owner"] << '\n'
        << "  initial folder: " << Quoted(o["initialFolder"]) << '\n'
        << "  selection: " << Quoted(o["selection"]) << '\n'
        << "  status: " << Quoted(o["status"]) << '\n';
  } else if (type == "folder-status") {
    out << "folder dialog status: " << Quoted(o["text"]) << '\n';
  } else if (type == "folder-selection") {
    out << "folder dialog selection: " << Quoted(o["path"]) << '\n';
  } else if (type == "folder-dialog-close") {
    out << "folder dialog closed: " << Str(o["result"]);
    if (!o["path"].is_null()) out << ' ' << Quoted(o["path"]);
    out << '\n';
  } else {
    // Nothing has been written at this point, so Emit can pass the object on without leaving half
    // a line of text behind.
    return false;
  }
  return true;
}

// ---- Describing a form -----------------------------------------------------------------

// Names for the components of one form: the form's own name, a component's name, or "#N"
// (its position among the form's components) for an unnamed one.
class ComponentNames {
 public:
  // The positions are taken once, here. Build a new object after components were added to the form
  // or removed, or the "#N" names no longer match. The form is kept by reference and must outlive
  // this object.
  explicit ComponentNames(const TCustomForm& form) : form_(form) {
    for (int i = 0; i < form.ComponentCount(); ++i) index_[form.Component(i)] = i;
  }
  std::string operator()(const TComponent* component) const {
    // Tested first because a control's parent can be the form itself, which is not in its own list
    // of components.
    if (component == &form_) return FormName(form_);
    if (!component->Name().empty()) return component->Name();
    const auto it = index_.find(component);
    // An unnamed component that this form does not list has no position to show, so its name is
    // empty.
    if (it == index_.end()) return {};
    std::string name(1, '#');  // an unnamed component: "#" and its place in the form
    name += std::to_string(it->second);
    return name;
  }
  // Lets callers pass an optional link, such as a parent or the focused control, straight in: a
  // null pointer becomes a JSON null.
  Json Of(const TComponent* component) const {
    return component == nullptr ? Json(nullptr) : JsonText((*this)(component));
  }

 private:
  const TCustomForm& form_;
  std::map<const TComponent*, int> index_;
};

Json BitmapJson(const classlib::TBitmap& bitmap) {
  // Null, not a size of 0 by 0, marks a missing picture, and the text mode then leaves the key
  // out.
  if (bitmap.Empty()) return nullptr;
  return {{"width", bitmap.Width()},
          {"height", bitmap.Height()},
          {"bitsPerPixel", bitmap.BitsPerPixel()}};
}

// Adds the fields that depend on the component's class. The tests are separate ifs, not a chain,
// so a component that passes several of them collects the fields of each; where two set the same
// key, the later one wins.
void AddClassFields(Json& j, const TComponent& c, const ComponentNames& names) {
  using namespace classlib;
  if (const auto* label = dynamic_cast<const TLabel*>(&c)) {
    j["caption"] = JsonText(label->Caption());
    j["focusControl"] = names.Of(label->FocusControl());
  }
  if (const auto* button = dynamic_cast<const TButtonControl*>(&c))
    j["caption"] = JsonText(button->Caption());
  if (const auto* box = dynamic_cast<const TGroupBox*>(&c)) j["caption"] = JsonText(box->Caption());
  if (const auto* panel = dynamic_cast<const TPanel*>(&c))
    j["caption"] = JsonText(panel->Caption());
  if (const auto* check = dynamic_cast<const TCheckBox*>(&c)) j["checked"] = check->Checked();
  if (const auto* button = dynamic_cast<const TButton*>(&c)) {
    j["default"] = button->Default();
    j["cancel"] = button->Cancel();
    j["modalResult"] = button->ModalResult();
  }
  if (const auto* bitBtn = dynamic_cast<const TBitBtn*>(&c)) {
    Json glyph = BitmapJson(bitBtn->Glyph());
    // Setting a key on a null Json would turn it into an object, so the test keeps a button
    // without a glyph at null.
    if (!glyph.is_null()) glyph["numGlyphs"] = bitBtn->NumGlyphs();
    j["glyph"] = glyph;
  }
  if (const auto* edit = dynamic_cast<const TEdit*>(&c)) {
    j["text"] = JsonText(edit->Text());
    j["readOnly"] = edit->ReadOnly();
  }
  if (const auto* combo = dynamic_cast<const TComboBox*>(&c)) {
    j["text"] = JsonText(combo->Text());
    Json items = Json::array();
    for (const std::string& item : combo->Items().Lines()) items.push_back(JsonText(item));
    j["items"] = items;
    j["itemIndex"] = combo->ItemIndex();
  }
  if (const auto* grid = dynamic_cast<const TStringGrid*>(&c)) {
    j["rowCount"] = grid->RowCount();
    j["colCount"] = grid->ColCount();
    j["fixedRows"] = grid->FixedRows();
    j["fixedCols"] = grid->FixedCols();
    Json widths = Json::array();
    for (int col = 0; col < grid->ColCount(); ++col) widths.push_back(grid->ColWidths(col));
    j["colWidths"] = widths;
    Json cells = Json::array();
    for (int row = 0; row < grid->RowCount(); ++row) {
      Json texts = Json::array();
      // Cells takes the column first, but the output is one array for each row, which is what
      // RenderDialog walks through.
      for (int col = 0; col < grid->ColCount(); ++col)
        texts.push_back(JsonText(grid->Cells(col, row)));
      cells.push_back(std::move(texts));
    }
    j["cells"] = cells;
    j["selectedRow"] = grid->Row();
  }
  if (const auto* image = dynamic_cast<const TImage*>(&c))
    j["picture"] = BitmapJson(image->Picture().Bitmap());
  if (const auto* menu = dynamic_cast<const TPopupMenu*>(&c))
    j["items"] = MenuItemsJson(menu->Items());
  if (const auto* item = dynamic_cast<const TMenuItem*>(&c)) {
    j["caption"] = JsonText(item->Caption());
    j["checked"] = item->Checked();
  }
}

Json ComponentJson(const TComponent& c, const TCustomForm& form, const ComponentNames& names) {
  // Starts with each common key at null, so that all components have the same shape whether or not
  // they are controls. RenderDialog relies on these keys being there.
  Json j = {{"class", c.ClassName()}, {"parent", nullptr}, {"enabled", nullptr},
            {"visible", nullptr},     {"usable", nullptr}, {"left", nullptr},
            {"top", nullptr},         {"width", nullptr},  {"height", nullptr}};
  const auto* control = dynamic_cast<const TControl*>(&c);
  if (control != nullptr) {
    j["parent"] = names.Of(control->Parent());
    j["enabled"] = control->Enabled();
    j["visible"] = control->Visible();
    j["usable"] = control->Usable();
    j["left"] = control->Left();
    j["top"] = control->Top();
    j["width"] = control->Width();
    j["height"] = control->Height();
  } else if (const auto* item = dynamic_cast<const classlib::TMenuItem*>(&c)) {
    // The parent of a pop-up menu's first-level item is the menu's root item; name the menu.
    const classlib::TMenuItem* parent = item->Parent();
    // A parent with an owner is named like other components. The loop then looks for the pop-up
    // menu of this form whose root item has the parent's address and puts the menu's name in
    // instead. If neither applies, the parent stays null.
    Json parentName = nullptr;
    if (parent != nullptr && parent->Owner() != nullptr) parentName = names.Of(parent);
    for (int i = 0; parent != nullptr && i < form.ComponentCount(); ++i)
      if (const auto* menu = dynamic_cast<const classlib::TPopupMenu*>(form.Component(i)))
        if (&menu->Items() == parent) parentName = names.Of(menu);
    j["parent"] = parentName;
    j["enabled"] = item->Enabled();
    j["visible"] = item->Visible();
    // As with the other refusals in this code, a null pointer means that the user may do it.
    j["usable"] = item->ChooseRefusal() == nullptr;
  }
  AddClassFields(j, c, names);
  if (control != nullptr) {
    j["hint"] = JsonText(control->Hint());
    j["popupMenu"] = names.Of(control->PopupMenu());
  }
  return j;
}

// ---- The user's actions ----------------------------------------------------------------

TCustomForm& OpenForm(const CommandCall& call) {
  // Null covers both no open scope and a scope that has no form to offer. The exception ends the
  // command before an action object is built.
  TCustomForm* form = FormUnder(call.scope);
  if (form == nullptr) throw CommandError("no modal form is open");
  return *form;
}

// Throws for a name that is unknown or belongs to something other than a control, such as a menu,
// so callers get a valid reference and need no test of their own.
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
  // The whole word has to be used up: "12x" stops at the x and is rejected, as are an empty word,
  // a leading plus and a number too large for int. "-3" is accepted, so a caller that needs a
  // range checks it itself.
  if (ec != std::errc() || ptr != end || word.empty())
    throw CommandError(std::string(what) + " must be a whole number, not '" + word + "'");
  return value;
}

// Starts the object that Report completes with "done" and, if needed, "reason". A null control
// stands for an action on the form as a whole, as Key uses it.
Json Action(const char* action, const TCustomForm& form, const TControl* control) {
  return {{"type", "action"},
          {"action", action},
          {"control", control == nullptr ? Json(nullptr) : ComponentNames(form).Of(control)}};
}

// Runs the user's action under the application's error reporting, as a modal loop would
// dispatch it; an action whose handler failed has still been done.
bool Dispatch(const std::function<bool()>& act) {
  // Stays true if act throws under Guard, because the assignment is then never reached. Without an
  // Application act runs unguarded, and its exception goes on to the caller of the command.
  bool done = true;
  if (classlib::Application == nullptr) return act();
  classlib::Application->Guard([&] { done = act(); });
  return done;
}

// Prints the action object: done, or not done and why.
void Report(FormOutput& out, Json action, bool done, const char* reason) {
  action["done"] = done;
  if (!done) action["reason"] = reason;
  out.Emit(action);
}

// Runs act unless refusal says why the user cannot, then reports it.
void Perform(FormOutput& out, Json action, const char* refusal, const std::function<bool()>& act,
             const char* failure) {
  // A refusal is a result, not an error: the object says done false with the reason, and the
  // command returns normally. A CommandError, in contrast, ends the command without an action
  // object.
  if (refusal != nullptr) return Report(out, std::move(action), false, refusal);
  // The action object is complete before act runs, so nothing here reads the form after its
  // handlers have run. The report is printed once act has returned; if act opens a modal loop of
  // its own, what that loop prints comes first.
  Report(out, std::move(action), Dispatch(act), failure);
}

// Both limits are inclusive. After it returns, a caller can index args() below min without a
// further test.
void Args(const CommandCall& call, std::size_t min, std::size_t max, const char* usage) {
  if (call.args().size() < min || call.args().size() > max)
    throw CommandError(std::string("usage: ") + usage);
}

using FormAction = void (*)(FormUiState& state, CommandCall& call);

// A form command bound to the shared state.
struct FormCommand {
  // Each command holds a share of the state, so the state lives at least as long as the last
  // command bound to it, even if the caller drops the pointer that RegisterFormCommands returns.
  std::shared_ptr<FormUiState> state;
  FormAction run;
  void operator()(CommandCall& call) const { run(*state, call); }
};

// Takes only the output, not the whole state, so that AddDialogCommand can offer the same command
// in the tables of other scopes.
void DialogCommand(FormOutput& out, const CommandCall& call) {
  Args(call, 0, 0, "dialog");
  out.Emit(DescribeDialog(OpenForm(call)));
}

void Click(FormUiState& s, CommandCall& call) {
  Args(call, 1, 1, "click CONTROL");
  TCustomForm& form = OpenForm(call);
  TControl& control = FindControl(form, call.args()[0]);
  // InputRefusal is asked before the click, and a reason from it keeps UserClick from being
  // called. If UserClick itself returns false, the reported reason is the general "refused".
  // Capturing by reference works because Perform runs the action before it returns.
  Perform(
      s.out, Action("click", form, &control), control.InputRefusal(),
      [&] { return control.UserClick(); }, "refused");
}

void Type(FormUiState& s, CommandCall& call) {
  Args(call, 2, 2, "type CONTROL TEXT");
  TCustomForm& form = OpenForm(call);
  TControl& control = FindControl(form, call.args()[0]);
  const std::string text = call.args()[1];
  Json action = Action("type", form, &control);
  // Only the report goes through JsonText; UserType gets the word just as the command line gave
  // it.
  action["text"] = JsonText(text);
  const char* refusal = nullptr;
  std::function<bool()> act;
  // The class decides both who is asked for a refusal and who types. Any other control is a usage
  // error, thrown before anything is reported or changed.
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
  Perform(s.out, std::move(action), refusal, act, "refused");
}

void Select(FormUiState& s, CommandCall& call) {
  Args(call, 2, 2, "select CONTROL INDEX");
  TCustomForm& form = OpenForm(call);
  TControl& control = FindControl(form, call.args()[0]);
  const int index = ParseInt(call.args()[1], "INDEX");
  Json action = Action("select", form, &control);
  action["index"] = index;
  // Holds for a combo box as it is; a grid replaces it below with a refusal that takes the row
  // into account.
  const char* refusal = control.InputRefusal();
  std::function<bool()> act;
  if (auto* grid = dynamic_cast<classlib::TStringGrid*>(&control)) {
    // An index outside the grid is an error of the command, not a refusal by the control. With 5
    // rows, index 5 fails with "has no row 5 (rows 0 to 4)".
    if (index < 0 || index >= grid->RowCount())
      throw CommandError(call.args()[0] + " has no row " + std::to_string(index) + " (rows 0 to " +
                         std::to_string(grid->RowCount() - 1) + ")");
    refusal = grid->SelectRowRefusal(index);
    act = [grid, index] { return grid->UserSelectRow(index); };
  } else if (auto* combo = dynamic_cast<classlib::TComboBox*>(&control)) {
    // With an empty list no index is valid, and the message says so instead of naming a range from
    // 0 to -1.
    const int count = combo->Items().Count();
    if (index < 0 || index >= count)
      throw CommandError(call.args()[0] + " has no item " + std::to_string(index) +
                         (count == 0 ? " (its list is empty)"
                                     : " (items 0 to " + std::to_string(count - 1) + ")"));
    act = [combo, index] { return combo->UserSelectItem(index); };
  } else {
    throw CommandError(call.args()[0] + " is a " + control.ClassName() +
                       "; select takes a string grid or a combo box");
  }
  Perform(s.out, std::move(action), refusal, act, "refused");
}

void Key(FormUiState& s, CommandCall& call) {
  static const char* const kUsage = "key enter|escape|tab|shift+tab|alt+LETTER";
  Args(call, 1, 1, kUsage);
  TCustomForm& form = OpenForm(call);
  const std::string& key = call.args()[0];
  Json action = Action("key", form, nullptr);
  action["key"] = key;
  std::function<bool()> act;
  // The reason reported when act returns false. Each branch sets its own, since a key has no
  // control that could be asked for a refusal beforehand.
  const char* failure = nullptr;
  if (key == "enter") {
    act = [&form] { return classlib::PressEnter(form); };
    failure = "no default button";
  } else if (key == "escape") {
    act = [&form] { return classlib::PressEscape(form); };
    failure = "no cancel button";
  } else if (key == "tab" || key == "shift+tab") {
    // Copied into the lambda together with the direction it stands for: true for tab, false for
    // shift+tab.
    const bool forward = key == "tab";
    act = [&form, forward] { return classlib::PressTab(form, forward); };
    failure = "nothing to focus";
  } else if (key.size() == 5 && key.starts_with("alt+")) {
    // The length of 5 leaves exactly one character after "alt+", at index 4. "alt+f" gives f,
    // while "alt+" and "alt+ab" end in the usage error.
    const char letter = key[4];
    act = [&form, letter] { return classlib::PressAccelerator(form, letter); };
    failure = "no accelerator";
  } else {
    throw CommandError(std::string("usage: ") + kUsage);
  }
  Perform(s.out, std::move(action), nullptr, act, failure);
}

void MouseDown(FormUiState& s, CommandCall& call) {
  static const char* const kUsage = "mousedown CONTROL left|right|middle [X Y]";
  // Args can only check a range, and 3 words must be rejected here: X and Y come together or not
  // at all.
  if (call.args().size() != 2 && call.args().size() != 4)
    throw CommandError(std::string("usage: ") + kUsage);
  TCustomForm& form = OpenForm(call);
  TControl& control = FindControl(form, call.args()[0]);
  const std::string& word = call.args()[1];
  classlib::TMouseButton button;
  classlib::TShiftState shift;
  // The button and its shift flag are set as a pair, so the handler sees the pressed button in the
  // shift state as well.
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
  // Without coordinates the press is at 0, 0.
  int x = 0, y = 0;
  if (call.args().size() == 4) {
    x = ParseInt(call.args()[2], "X");
    y = ParseInt(call.args()[3], "Y");
  }
  Json action = Action("mousedown", form, &control);
  action["button"] = word;
  Perform(
      s.out, std::move(action), control.InputRefusal(),
      [&] { return control.UserMouseDown(button, shift, x, y); }, "refused");
}

}  // namespace

void FormOutput::Emit(const Json& object) {
  // In JSON mode RenderText is not called at all. In text mode an object of a type it does not
  // know still goes to the general output, so no object is lost.
  if (out_.json() || !RenderText(text_, object)) {
    out_.Emit(object);
    return;
  }
  // Makes the text visible before the next line is awaited or other output follows.
  text_.flush();
}

classlib::TCustomForm* FormUnder(const ModalScope* scope) {
  // A null scope is allowed: both casts then give null and the result is null. For an overlay the
  // form comes from the overlay itself, which lets dialog describe the form that lies under it.
  if (const auto* form = dynamic_cast<const FormScope*>(scope)) return &form->form;
  if (const auto* overlay = dynamic_cast<const OverlayScope*>(scope)) return overlay->form();
  return nullptr;
}

std::string FormName(const classlib::TCustomForm& form) {
  // An unnamed form goes by its class name, so messages and the description have something to call
  // it.
  return form.Name().empty() ? form.ClassName() : form.Name();
}

// Lists the children of parent, not parent itself, which suits a pop-up menu's root item. The
// recursion ends at items with a Count of 0, whose "items" is an empty array.
Json MenuItemsJson(const classlib::TMenuItem& parent) {
  Json items = Json::array();
  for (int i = 0; i < parent.Count(); ++i) {
    const classlib::TMenuItem& item = *parent.Items(i);
    items.push_back({{"caption", JsonText(item.Caption())},
                     {"name", JsonText(item.Name())},
                     {"enabled", item.Enabled()},
                     {"visible", item.Visible()},
                     {"checked", item.Checked()},
                     {"items", MenuItemsJson(item)}});
  }
  return items;
}

Json DescribeDialog(const classlib::TCustomForm& form) {
  const ComponentNames names(form);
  Json controls = Json::object();
  for (int i = 0; i < form.ComponentCount(); ++i) {
    const TComponent* component = form.Component(i);
    // The key is a plain string and is converted by hand, where the values go through JsonText.
    // Unnamed components are keyed by position, such as "#3", so they do not overwrite one
    // another.
    controls[AnsiToUtf8(names(component))] = ComponentJson(*component, form, names);
  }
  return {{"type", "dialog"},
          {"form", JsonText(FormName(form))},
          {"class", form.ClassName()},
          {"caption", JsonText(form.Caption())},
          {"modalResult", form.ModalResult()},
          {"focus", names.Of(form.ActiveControl())},
          {"controls", controls}};
}

void AddDialogCommand(CommandTable& table, FormOutput& out) {
  // The command keeps out by reference, so out must outlive the table's entry.
  table.Add({"dialog", "dialog", "shows the modal form under it and every control on it", true,
             [&out](CommandCall& call) { DialogCommand(out, call); }});
}

std::shared_ptr<FormUiState> RegisterFormCommands(Ide& ide, std::ostream& text) {
  auto state = std::make_shared<FormUiState>(ide, text);
  // The form's own table. While the form is the open scope, ExecuteLine searches it before the
  // ordinary one, so these commands win over ordinary ones of the same name.
  CommandTable& form = ide.userInterface().formCommands();
  auto add = [&](const char* name, const char* usage, const char* summary, FormAction run) {
    form.Add({name, usage, summary, true, FormCommand{state, run}});
  };
  add("dialog", "dialog", "shows the modal form and every control on it",
      [](FormUiState& s, CommandCall& call) { DialogCommand(s.out, call); });
  add("type", "type CONTROL TEXT", "replaces the text of an edit or combo box as typing would",
      Type);
  add("click", "click CONTROL", "clicks a control of the form as a user would", Click);
  add("select", "select CONTROL INDEX", "selects a row of a string grid or an item of a combo box",
      Select);
  add("key", "key enter|escape|tab|shift+tab|alt+LETTER", "presses a key on the form", Key);
  add("mousedown", "mousedown CONTROL left|right|middle [X Y]",
      "presses a mouse button over a control (right opens its pop-up menu)", MouseDown);

  // Outside their scope these say what is open instead.
  auto outside = [](std::string what) {
    // Returns a function that outlives this call, hence the copy of what. With nothing open,
    // dialog answers "no modal form is open"; under another scope the message starts with that
    // scope's description.
    return [what](CommandCall& call) {
      if (call.scope != nullptr)
        throw CommandError(call.scope->Description() + " is open, not a " + what);
      throw CommandError("no " + what + " is open");
    };
  };
  // These run only when the open scope's table has no command of that name, or when no scope is
  // open. Add replaces an entry of the same name, so a later registration in this table would take
  // their place.
  CommandTable& ordinary = ide.interpreter().commands();
  ordinary.Add({"dialog", "dialog", "shows the open modal form", true, outside("modal form")});
  // Usage and summary are taken from the form's table without a null test, so the form commands
  // above must be added first and under these same names. click is not in the list, so an ordinary
  // command of that name is left as it is.
  for (const char* name : {"type", "select", "key", "mousedown"})
    ordinary.Add(
        {name, form.Find(name)->usage, form.Find(name)->summary, true, outside("modal form")});
  ordinary.Add({"popup", "popup ITEM", "chooses an item of the open pop-up menu", true,
                outside("pop-up menu")});
  ordinary.Add({"browse", "browse [select PATH|ok|cancel]", "acts on the open folder dialog", true,
                outside("folder dialog")});
  return state;
}

// RegisterFormCommands calls neither Install, so this is a step of its own, taken on the state it
// returned.
void InstallFormHandlers(FormUiState& state) {
  state.popup.Install();
  state.folders.Install();
}

}  // namespace qzhost
