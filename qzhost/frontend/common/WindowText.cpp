#include "qzhost/frontend/WindowText.h"

namespace qzhost {

namespace {

// The window's own menu as Windows reports it (native-menu): one item a line, indented by depth,
// with the states that are set and its command id.
void RenderNativeMenuItems(std::ostream& out, const Json& items, int depth) {
  for (const Json& item : items) {
    out << std::string(static_cast<std::size_t>(depth) * 2, ' ')
        << (item.value("separator", false) ? std::string("-----") : PlainText(item["caption"]));
    for (const char* state : {"grayed", "checked", "menubarbreak", "menubreak"})
      if (item.value(state, false)) out << ' ' << state;
    out << "  id=" << PlainText(item["id"]) << '\n';
    if (item.contains("items")) RenderNativeMenuItems(out, item["items"], depth + 1);
  }
}

// A rectangle: "at LEFT,TOP size WIDTHxHEIGHT", or "at LEFT,TOP to RIGHT,BOTTOM".
std::string Rect(const Json& r) {
  if (r.contains("width"))
    return "at " + PlainText(r["left"]) + ',' + PlainText(r["top"]) + " size " +
           PlainText(r["width"]) + 'x' + PlainText(r["height"]);
  return "at " + PlainText(r["left"]) + ',' + PlainText(r["top"]) + " to " + PlainText(r["right"]) +
         ',' + PlainText(r["bottom"]);
}

void RenderScreenshot(std::ostream& out, const Json& o) {
  out << "saved " << PlainText(o["file"]) << " (" << PlainText(o["width"]) << 'x'
      << PlainText(o["height"]) << ')';
  if (o.contains("form")) {
    // The open form's window: where its client area lies, then each control's window in it.
    out << ": the form " << PlainText(o["form"]) << ", its client area at "
        << PlainText(o["client"]["left"]) << ',' << PlainText(o["client"]["top"]) << '\n';
    for (const auto& [name, control] : o["controls"].items())
      out << "  " << name << ' ' << Rect(control)
          << (control.value("visible", true) ? "" : " hidden") << '\n';
    return;
  }
  if (!o.contains("menu")) {
    out << '\n';
    return;
  }
  out << " with " << MenuPathText(o["menu"]) << " open\n";
  // The windows taken (the main window, then each menu's), then the last menu's items.
  if (o.contains("windows"))
    for (const Json& window : o["windows"]) out << "  window " << Rect(window) << '\n';
  for (const Json& item : o["items"])
    out << "  " << PlainText(item["caption"]) << ' ' << Rect(item) << '\n';
}

std::string Quoted(const Json& text) { return '"' + PlainText(text) + '"'; }

// A list of texts as "[a, b]".
std::string List(const Json& texts) {
  std::string list;
  for (const Json& t : texts) list += (list.empty() ? "" : ", ") + PlainText(t);
  return '[' + list + ']';
}

// The windows' other test aids (native-dialog, native-window, native-splash, native-cursor):
// one line for the window, then one for each control with the states that are not the usual.
void RenderNativeControl(std::ostream& out, const std::string& name, const Json& c) {
  out << "  " << name << (name.empty() ? "" : " ") << '(' << PlainText(c["class"]) << ')';
  if (c.contains("text")) out << ' ' << Quoted(c["text"]);
  if (c.contains("left")) out << ' ' << Rect(c);
  if (!c.value("enabled", true)) out << " disabled";
  if (!c.value("visible", true)) out << " hidden";
  for (const char* state : {"focused", "checked", "default", "icon", "fullRowSelect"})
    if (c.value(state, false)) out << ' ' << state;
  if (c.contains("items"))
    out << " items=" << List(c["items"]) << " index=" << PlainText(c["itemIndex"]);
  if (c.contains("picture"))
    out << (c["picture"].is_null() ? std::string(" no picture")
                                   : " picture " + PlainText(c["picture"]["width"]) + 'x' +
                                         PlainText(c["picture"]["height"]));
  if (c.contains("columns"))
    out << " columns=" << List(c["columns"]) << " widths=" << List(c["widths"])
        << " selected=" << PlainText(c["selected"]);
  out << '\n';
  if (c.contains("rows"))
    for (const Json& row : c["rows"]) out << "    row " << List(row) << '\n';
}

void RenderNative(std::ostream& out, const std::string& type, const Json& o) {
  if (type == "native-dialog") {
    out << "form " << PlainText(o["form"]) << ' ' << Quoted(o["caption"])
        << (o.value("enabled", false) ? ", enabled" : ", disabled") << ", the main window "
        << (o.value("mainWindowEnabled", false) ? "enabled" : "disabled") << '\n';
    for (const auto& [name, control] : o["controls"].items())
      RenderNativeControl(out, name, control);
  } else if (type == "native-window") {
    out << "system dialog " << Quoted(o["caption"])
        << (o.value("owner", false) ? ", owned by the window in front"
                                    : ", not owned by the window in front")
        << '\n';
    for (const Json& control : o["controls"]) RenderNativeControl(out, "", control);
  } else if (type == "native-splash") {
    if (!o.value("shown", false)) {
      out << "no splash window was shown\n";
      return;
    }
    out << "splash window " << PlainText(o["width"]) << 'x' << PlainText(o["height"]) << '\n';
    for (const Json& control : o["controls"])
      RenderNativeControl(out, PlainText(control["name"]), control);
  } else {  // native-cursor
    out << "native cursors:" << (o["changes"].empty() ? " (none)" : "") << '\n';
    for (const Json& c : o["changes"])
      out << "  " << PlainText(c["cursor"]) << ": " << PlainText(c["native"])
          << (c.value("set", false) ? ", set" : ", not set") << '\n';
  }
}

void RenderNativeMenu(std::ostream& out, const Json& o) {
  out << "native menu of " << MenuPathText(o["path"]) << '\n';
  RenderNativeMenuItems(out, o["items"], 1);
}

}  // namespace

void AddWindowText(Output& output) {
  output.AddRenderer("screenshot", RenderScreenshot);
  output.AddRenderer("native-menu", RenderNativeMenu);
  for (const char* type : {"native-dialog", "native-window", "native-splash", "native-cursor"})
    output.AddRenderer(
        type, [](std::ostream& out, const Json& o) { RenderNative(out, PlainText(o["type"]), o); });
}

}  // namespace qzhost
