#include "qzhost/Output.h"

namespace qzhost {

namespace {

std::string Str(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return "";
  return value.dump();
}

std::string JoinPath(const Json& path) {
  std::string text;
  for (const Json& word : path) {
    if (!text.empty()) text += " > ";
    text += Str(word);
  }
  return text.empty() ? "(menu bar)" : text;
}

void RenderMenuItems(std::ostream& out, const Json& items, int depth) {
  for (const Json& item : items) {
    out << std::string(static_cast<std::size_t>(depth) * 2, ' ');
    if (item.value("separator", false)) {
      out << "-----";
    } else {
      out << Str(item["caption"]);
    }
    if (const std::string name = Str(item["name"]); !name.empty()) out << "  [" << name << "]";
    out << "  " << (item.value("enabled", false) ? "enabled" : "disabled") << ' '
        << (item.value("visible", false) ? "visible" : "hidden");
    if (item.value("break", false)) out << " break";
    out << "  context=" << item.value("context", 0);
    if (const std::string hint = Str(item["hint"]); !hint.empty()) out << "  hint=" << hint;
    out << '\n';
    RenderMenuItems(out, item["items"], depth + 1);
  }
}

// The window's own menu as Windows reports it (native-menu): one item a line, indented by depth,
// with the states that are set and its command id.
void RenderNativeMenuItems(std::ostream& out, const Json& items, int depth) {
  for (const Json& item : items) {
    out << std::string(static_cast<std::size_t>(depth) * 2, ' ')
        << (item.value("separator", false) ? std::string("-----") : Str(item["caption"]));
    for (const char* state : {"grayed", "checked", "menubarbreak", "menubreak"})
      if (item.value(state, false)) out << ' ' << state;
    out << "  id=" << Str(item["id"]) << '\n';
    if (item.contains("items")) RenderNativeMenuItems(out, item["items"], depth + 1);
  }
}

// A rectangle of a screenshot's object: "at LEFT,TOP size WIDTHxHEIGHT".
std::string Rect(const Json& r) {
  if (r.contains("width"))
    return "at " + Str(r["left"]) + ',' + Str(r["top"]) + " size " + Str(r["width"]) + 'x' +
           Str(r["height"]);
  return "at " + Str(r["left"]) + ',' + Str(r["top"]) + " to " + Str(r["right"]) + ',' +
         Str(r["bottom"]);
}

void RenderScreenshot(std::ostream& out, const Json& o) {
  out << "saved " << Str(o["file"]) << " (" << Str(o["width"]) << 'x' << Str(o["height"]) << ')';
  if (o.contains("form")) {
    // The open form's window: where its client area lies, then each control's window in it.
    out << ": the form " << Str(o["form"]) << ", its client area at " << Str(o["client"]["left"])
        << ',' << Str(o["client"]["top"]) << '\n';
    for (const auto& [name, control] : o["controls"].items())
      out << "  " << name << ' ' << Rect(control)
          << (control.value("visible", true) ? "" : " hidden") << '\n';
    return;
  }
  if (!o.contains("menu")) {
    out << '\n';
    return;
  }
  out << " with " << JoinPath(o["menu"]) << " open\n";
  for (const Json& item : o["items"]) out << "  " << Str(item["caption"]) << ' ' << Rect(item) << '\n';
}

std::string Quoted(const Json& text) { return '"' + Str(text) + '"'; }

// A list of texts as "[a, b]".
std::string List(const Json& texts) {
  std::string list;
  for (const Json& t : texts) list += (list.empty() ? "" : ", ") + Str(t);
  return '[' + list + ']';
}

// The windows' other test aids (native-dialog, native-window, native-splash, native-cursor):
// one line for the window, then one for each control with the states that are not the usual.
void RenderNativeControl(std::ostream& out, const std::string& name, const Json& c) {
  out << "  " << name << (name.empty() ? "" : " ") << '(' << Str(c["class"]) << ')';
  if (c.contains("text")) out << ' ' << Quoted(c["text"]);
  if (c.contains("left")) out << ' ' << Rect(c);
  if (!c.value("enabled", true)) out << " disabled";
  if (!c.value("visible", true)) out << " hidden";
  for (const char* state : {"focused", "checked", "default", "icon", "fullRowSelect"})
    if (c.value(state, false)) out << ' ' << state;
  if (c.contains("items")) out << " items=" << List(c["items"]) << " index=" << Str(c["itemIndex"]);
  if (c.contains("picture"))
    out << (c["picture"].is_null() ? std::string(" no picture")
                                   : " picture " + Str(c["picture"]["width"]) + 'x' +
                                         Str(c["picture"]["height"]));
  if (c.contains("columns"))
    out << " columns=" << List(c["columns"]) << " widths=" << List(c["widths"])
        << " selected=" << Str(c["selected"]);
  out << '\n';
  if (c.contains("rows"))
    for (const Json& row : c["rows"]) out << "    row " << List(row) << '\n';
}

void RenderNative(std::ostream& out, const std::string& type, const Json& o) {
  if (type == "native-dialog") {
    out << "form " << Str(o["form"]) << ' ' << Quoted(o["caption"])
        << (o.value("enabled", false) ? ", enabled" : ", disabled") << ", the main window "
        << (o.value("mainWindowEnabled", false) ? "enabled" : "disabled") << '\n';
    for (const auto& [name, control] : o["controls"].items()) RenderNativeControl(out, name, control);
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
    out << "splash window " << Str(o["width"]) << 'x' << Str(o["height"]) << '\n';
    for (const Json& control : o["controls"]) RenderNativeControl(out, Str(control["name"]), control);
  } else {  // native-cursor
    out << "native cursors:" << (o["changes"].empty() ? " (none)" : "") << '\n';
    for (const Json& c : o["changes"])
      out << "  " << Str(c["cursor"]) << ": " << Str(c["native"])
          << (c.value("set", false) ? ", set" : ", not set") << '\n';
  }
}

// A value's name for a person: the key's default value, whose name is empty, as the registry's
// own tools name it.
std::string ValueName(const Json& name) {
  const std::string text = Str(name);
  return text.empty() ? "(Default)" : text;
}

void RenderRegData(std::ostream& out, const Json& value, const char* typeKey) {
  out << ValueName(value["name"]) << " (" << Str(value[typeKey]) << ") = " << Str(value["data"]);
}

}  // namespace

void Output::Emit(const Json& object) {
  if (json_) {
    out_ << object.dump() << '\n';
    out_.flush();
    return;
  }
  Render(object);
  out_.flush();
}

void Output::EmitStreamed(const std::function<void(std::ostream&, bool json)>& write) {
  write(out_, json_);
  out_.flush();
}

void Output::Error(std::string_view message) {
  if (json_) {
    out_ << Json{{"type", "error"}, {"message", AnsiToUtf8(message)}}.dump() << '\n';
    out_.flush();
  } else {
    out_.flush();
    err_ << "qzhost: " << message << '\n';
    err_.flush();
  }
}

void Output::Done(std::string_view command, bool ok) {
  if (!json_) return;
  out_ << Json{{"type", "done"}, {"command", AnsiToUtf8(command)}, {"ok", ok}}.dump() << '\n';
  out_.flush();
}

void Output::Render(const Json& o) {
  const std::string type = o.value("type", "");
  std::ostream& out = out_;
  if (type == "menu") {
    RenderMenuItems(out, o["items"], 0);
  } else if (type == "click") {
    if (o.value("clicked", false))
      out << "clicked " << JoinPath(o["path"]) << '\n';
    else
      out << "not clicked (" << Str(o["reason"]) << "): " << JoinPath(o["path"]) << '\n';
  } else if (type == "splash") {
    const Json& form = o["form"];
    if (form.is_null()) {
      out << "no splash form\n";
    } else {
      out << "form " << Str(form["name"]) << " (" << Str(form["class"]) << ") at " << form["left"]
          << ',' << form["top"] << " size " << form["width"] << 'x' << form["height"] << ", "
          << (form.value("visible", false) ? "visible" : "hidden") << '\n';
    }
    for (const Json& c : o["components"]) {
      out << "  " << (Str(c["name"]).empty() ? "(unnamed)" : Str(c["name"])) << " ("
          << Str(c["class"]) << ')';
      if (!c["left"].is_null())
        out << " at " << c["left"] << ',' << c["top"] << " size " << c["width"] << 'x'
            << c["height"];
      if (!c["parent"].is_null()) out << " parent=" << Str(c["parent"]);
      if (c.value("autoSize", false)) out << " autoSize";
      if (c.value("transparent", false)) out << " transparent";
      if (const Json& p = c["picture"]; !p.is_null())
        out << " picture=" << p["width"] << 'x' << p["height"] << ' ' << p["bitsPerPixel"] << "bpp";
      out << '\n';
    }
  } else if (type == "editor") {
    out << "project: " << (o["project"].is_null() ? "(none)" : Str(o["project"])) << '\n';
    if (o["files"].empty())
      out << "files: (none)\n";
    else
      out << "files:\n";
    for (const Json& f : o["files"]) out << "  " << Str(f) << '\n';
  } else if (type == "reg-list") {
    out << "key " << Str(o["key"]) << '\n';
    for (const Json& k : o["keys"]) out << "  [" << Str(k) << "]\n";
    for (const Json& v : o["values"]) {
      out << "  ";
      RenderRegData(out, v, "type");
      out << '\n';
    }
  } else if (type == "reg-value") {
    RenderRegData(out, o, "value-type");
    out << '\n';
  } else if (type == "reg-set") {
    out << "set " << Str(o["key"]) << " : ";
    RenderRegData(out, o, "value-type");
    out << '\n';
  } else if (type == "reg-delete") {
    out << "deleted value " << ValueName(o["name"]) << " of " << Str(o["key"]) << '\n';
  } else if (type == "reg-delete-key") {
    out << "deleted key " << Str(o["key"]) << '\n';
  } else if (type == "reg-export") {
    out << "exported " << Str(o["key"]) << " to " << Str(o["file"]) << " (" << Str(o["form"])
        << "): " << o["keys"] << " key(s), " << o["values"] << " value(s)"
        << (o.value("clean", false) ? ", replacing the key on import" : "") << '\n';
  } else if (type == "reg-import") {
    out << "imported " << Str(o["file"]) << " (" << Str(o["form"]) << "): " << o["keys"]
        << " key(s), " << o["values"] << " value(s) written, " << o["deleted-keys"]
        << " key(s) and " << o["deleted-values"] << " value(s) deleted\n";
  } else if (type == "open-file" || type == "open-project") {
    out << type << ' ' << Str(o["path"]) << ": " << (o.value("ok", false) ? "ok" : "failed")
        << '\n';
  } else if (type == "cursor") {
    out << "cursor " << o["cursor"] << '\n';
  } else if (type == "message-box") {
    out << "message box (" << Str(o["kind"]) << ") [";
    bool first = true;
    for (const Json& b : o["buttons"]) {
      out << (first ? "" : " ") << Str(b);
      first = false;
    }
    out << "]: " << Str(o["text"]) << '\n';
  } else if (type == "message-box-close") {
    out << "message box closed: " << Str(o["button"]) << '\n';
  } else if (type == "modal-open") {
    out << "modal form " << Str(o["form"]) << " opened: " << Str(o["caption"]) << '\n';
  } else if (type == "modal-close") {
    out << "modal form " << Str(o["form"]) << " closed with result " << o["result"] << '\n';
  } else if (type == "expert-loaded") {
    out << "loaded expert " << Str(o["name"]) << " from " << Str(o["path"]) << '\n';
  } else if (type == "load-error") {
    out_.flush();
    err_ << "qzhost: cannot load expert " << Str(o["path"]) << ": " << Str(o["message"]) << '\n';
    err_.flush();
  } else if (type == "release") {
    out << "released " << o["experts"] << " expert(s)";
    if (o.value("remaining", 0) > 0)
      out << "; " << o["remaining"] << " menu item(s) they inserted were left behind and removed";
    out << '\n';
  } else if (type == "screenshot") {
    RenderScreenshot(out, o);
  } else if (type == "native-menu") {
    out << "native menu of " << JoinPath(o["path"]) << '\n';
    RenderNativeMenuItems(out, o["items"], 1);
  } else if (type == "native-dialog" || type == "native-window" || type == "native-splash" ||
             type == "native-cursor") {
    RenderNative(out, type, o);
  } else if (type == "help") {
    for (const Json& c : o["commands"])
      out << "  " << Str(c["usage"]) << "\n      " << Str(c["summary"]) << '\n';
  } else {
    out << o.dump() << '\n';
  }
}

}  // namespace qzhost
