/*
 * Writes the JSON objects about dialogs, user actions, pop-up menus and folder dialogs as lines of
 * text. AddDialogText ties each renderer to the "type" of the objects it understands, and the
 * Output it registers with hands them over. The renderers only read the JSON and keep no state, so
 * what they print depends on the object alone. Texts are quoted through Quoted, while names and
 * key words go through PlainText.
 */
#include "qzhost/modal/DialogText.h"

#include <algorithm>
#include <iterator>
#include <ostream>
#include <string>

namespace qzhost {

namespace {

// A text as a quoted JSON string, so that control characters show as escapes.
std::string Quoted(const Json& value) { return value.is_null() ? "(none)" : value.dump(); }

// Indents by two spaces for each level of depth. Marks appear just for what departs from the
// usual: a missing flag counts as enabled, visible and unchecked.
void RenderMenuItems(std::ostream& out, const Json& items, std::size_t depth) {
  for (const Json& item : items) {
    out << std::string(depth * 2, ' ') << Quoted(item["caption"]);
    if (const std::string name = PlainText(item["name"]); !name.empty()) out << " [" << name << ']';
    if (!item.value("enabled", true)) out << " disabled";
    if (!item.value("visible", true)) out << " hidden";
    if (item.value("checked", false)) out << " checked";
    out << '\n';
    RenderMenuItems(out, item["items"], depth + 1);
  }
}

void RenderDialog(std::ostream& out, const Json& o) {
  out << "form " << PlainText(o["form"]) << " (" << PlainText(o["class"]) << ") "
      << Quoted(o["caption"]) << ", modal result " << o["modalResult"] << ", focus "
      << (o["focus"].is_null() ? "none" : PlainText(o["focus"])) << '\n';
  // Shown in the head of a component's line, or on lines of their own below it.
  static const char* const kHead[] = {"class", "parent", "enabled", "visible", "usable",
                                      "left",  "top",    "width",   "height"};
  for (const auto& [name, c] : o["controls"].items()) {
    out << "  " << name << " (" << PlainText(c["class"]) << ')';
    // Reads parent and left without a contains test, so the description has to carry both keys,
    // with null where they do not apply.
    if (!c["parent"].is_null()) out << " on " << PlainText(c["parent"]);
    if (!c["left"].is_null())
      out << " at " << c["left"] << ',' << c["top"] << " size " << c["width"] << 'x' << c["height"];
    if (c["visible"] == false) out << " hidden";
    if (c["enabled"] == false) out << " disabled";
    // Printed when the control's own flags do not explain it; a hidden or disabled control already
    // has its mark.
    if (c["usable"] == false && c["visible"] == true && c["enabled"] == true) out << " unusable";
    // "items" may hold menu items (objects) or plain strings. Objects are drawn as a tree below
    // the line, strings stay on it as items=[...]. The empty test must come before [0]; an empty
    // list counts as plain and prints items=[].
    const bool menuItems = c.contains("items") && !c["items"].empty() && c["items"][0].is_object();
    for (const auto& [key, value] : c.items()) {
      // key is a std::string, so this compares characters and not pointers.
      if (std::find(std::begin(kHead), std::end(kHead), key) != std::end(kHead)) continue;
      if (key == "cells" || (key == "items" && menuItems)) continue;
      if (value.is_null() || (key == "hint" && value == "")) continue;
      out << ' ' << key << '=' << value.dump();
    }
    out << '\n';
    if (c.contains("cells")) {
      int row = 0;
      for (const Json& cells : c["cells"]) {
        out << "      " << row++ << ':';
        for (const Json& cell : cells) out << ' ' << cell.dump();
        out << '\n';
      }
    }
    // Depth 3 indents by six spaces, in line with the grid rows above.
    if (menuItems) RenderMenuItems(out, c["items"], 3);
  }
}

// Builds one line from the parts present, such as: type Edit1 "abc": done. Key words and numbers
// come before quoted texts.
void RenderAction(std::ostream& out, const Json& o) {
  std::string action = PlainText(o["action"]);
  std::replace(action.begin(), action.end(), '-', ' ');  // "browse-ok" reads "browse ok"
  out << action;
  if (!o["control"].is_null()) out << ' ' << PlainText(o["control"]);
  for (const char* key : {"button", "key", "index"})
    if (o.contains(key)) out << ' ' << PlainText(o[key]);
  for (const char* key : {"text", "item", "path"})
    if (o.contains(key)) out << ' ' << Quoted(o[key]);
  // An object without "done" reads as not done, and then "reason" has to be there.
  if (o.value("done", false))
    out << ": done\n";
  else
    out << ": not done (" << PlainText(o["reason"]) << ")\n";
}

void RenderPopupOpen(std::ostream& out, const Json& o) {
  out << "pop-up menu " << PlainText(o["menu"]) << " opened";
  if (!o["component"].is_null()) out << " on " << PlainText(o["component"]);
  out << ":\n";
  RenderMenuItems(out, o["items"], 1);
}

// A null "chosen" means that the menu closed without a choice.
void RenderPopupClose(std::ostream& out, const Json& o) {
  out << "pop-up menu " << PlainText(o["menu"]) << " closed: "
      << (o["chosen"].is_null() ? "nothing chosen" : "chose " + PlainText(o["chosen"])) << '\n';
}

void RenderFolderDialog(std::ostream& out, const Json& o) {
  out << "folder dialog " << Quoted(o["caption"]) << ", title " << Quoted(o["title"]) << ", flags "
      << o["flags"] << ", owner " << o["owner"] << '\n'
      << "  initial folder: " << Quoted(o["initialFolder"]) << '\n'
      << "  selection: " << Quoted(o["selection"]) << '\n'
      << "  status: " << Quoted(o["status"]) << '\n';
}

void RenderFolderStatus(std::ostream& out, const Json& o) {
  out << "folder dialog status: " << Quoted(o["text"]) << '\n';
}

// The object also carries the folder's name, which this line leaves out. A selection without a
// path shows as (none).
void RenderFolderSelection(std::ostream& out, const Json& o) {
  out << "folder dialog selection: " << Quoted(o["path"]) << '\n';
}

void RenderFolderDialogClose(std::ostream& out, const Json& o) {
  out << "folder dialog closed: " << PlainText(o["result"]);
  if (!o["path"].is_null()) out << ' ' << Quoted(o["path"]);
  out << '\n';
}

}  // namespace

// The strings must match the "type" values of the emitted objects exactly.
void AddDialogText(Output& output) {
  output.AddRenderer("dialog", RenderDialog);
  output.AddRenderer("action", RenderAction);
  output.AddRenderer("popup-open", RenderPopupOpen);
  output.AddRenderer("popup-close", RenderPopupClose);
  output.AddRenderer("folder-dialog", RenderFolderDialog);
  output.AddRenderer("folder-status", RenderFolderStatus);
  output.AddRenderer("folder-selection", RenderFolderSelection);
  output.AddRenderer("folder-dialog-close", RenderFolderDialogClose);
}

}  // namespace qzhost
