/*
 * Writes the host's results in one of two forms, chosen by json_: one JSON object per line, or
 * text for a person. Emit either dumps an object as it is or passes it to Render, which picks the
 * wording by the "type" field, so the code that builds an object and Render must agree on its
 * field names. Errors join the JSON stream in JSON mode and go to err_ in text mode. Output is
 * flushed after each call that writes, so a program reading through a pipe sees a result at once.
 */
#include "qzhost/Output.h"

#include "qzhost/WindowText.h"

namespace qzhost {

// A string comes out without JSON quotes and escapes, null as nothing, and other values as JSON,
// such as 5 or true. Callers can so test a null field for emptiness like a string.
std::string PlainText(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return "";
  return value.dump();
}

// ["File", "Open"] gives "File > Open"; an empty path stands for the menu bar itself.
std::string MenuPathText(const Json& path) {
  std::string text;
  for (const Json& word : path) {
    if (!text.empty()) text += " > ";
    text += PlainText(word);
  }
  return text.empty() ? "(menu bar)" : text;
}

namespace {

// Prints an item, then its children two spaces deeper. Fields read with [] have to be in the
// object, as null if they have no value, because the const [] of the JSON library needs the key;
// those read with value() may be missing.
void RenderMenuItems(std::ostream& out, const Json& items, int depth) {
  for (const Json& item : items) {
    out << std::string(static_cast<std::size_t>(depth) * 2, ' ');
    if (item.value("separator", false)) {
      out << "-----";
    } else {
      out << PlainText(item["caption"]);
    }
    if (const std::string name = PlainText(item["name"]); !name.empty()) out << "  [" << name << "]";
    out << "  " << (item.value("enabled", false) ? "enabled" : "disabled") << ' '
        << (item.value("visible", false) ? "visible" : "hidden");
    if (item.value("break", false)) out << " break";
    out << "  context=" << item.value("context", 0);
    if (const std::string hint = PlainText(item["hint"]); !hint.empty()) out << "  hint=" << hint;
    out << '\n';
    RenderMenuItems(out, item["items"], depth + 1);
  }
}

// A value's name for a person: the key's default value, whose name is empty, as the registry's
// own tools name it.
std::string ValueName(const Json& name) {
  const std::string text = PlainText(name);
  return text.empty() ? "(Default)" : text;
}

// typeKey names the field that holds the registry type. An entry of a list has it under "type",
// but a value emitted on its own uses "type" for the kind of object and so carries it under
// "value-type".
void RenderRegData(std::ostream& out, const Json& value, const char* typeKey) {
  out << ValueName(value["name"]) << " (" << PlainText(value[typeKey]) << ") = " << PlainText(value["data"]);
}

}  // namespace

void Output::Emit(const Json& object) {
  if (json_) {
    // dump() without an indent escapes line breaks inside strings, which keeps each object on one
    // line.
    out_ << object.dump() << '\n';
    out_.flush();
    return;
  }
  Render(object);
  out_.flush();
}

// Hands the stream itself to the caller's function. That function is told the mode and has to keep
// to its form, one object per line in JSON mode.
void Output::EmitStreamed(const std::function<void(std::ostream&, bool json)>& write) {
  write(out_, json_);
  out_.flush();
}

void Output::Error(std::string_view message) {
  if (json_) {
    // JSON text must be UTF-8, and dump() throws on other bytes, so the ANSI message is converted
    // first. Text mode writes its bytes unchanged.
    out_ << Json{{"type", "error"}, {"message", AnsiToUtf8(message)}}.dump() << '\n';
    out_.flush();
  } else {
    // Results written earlier go out first, so they stay ahead of the error when both streams end
    // in the same place.
    out_.flush();
    err_ << "qzhost: " << message << '\n';
    err_.flush();
  }
}

// Tells a program reading the JSON that the command's objects are complete; in text mode it writes
// nothing.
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
      out << "clicked " << MenuPathText(o["path"]) << '\n';
    else
      out << "not clicked (" << PlainText(o["reason"]) << "): " << MenuPathText(o["path"]) << '\n';
  } else if (type == "splash") {
    const Json& form = o["form"];
    if (form.is_null()) {
      out << "no splash form\n";
    } else {
      // Numbers can be streamed as Json, which prints plain digits. A string streamed so would
      // keep its quotes, hence PlainText for the names.
      out << "form " << PlainText(form["name"]) << " (" << PlainText(form["class"]) << ") at " << form["left"]
          << ',' << form["top"] << " size " << form["width"] << 'x' << form["height"] << ", "
          << (form.value("visible", false) ? "visible" : "hidden") << '\n';
    }
    for (const Json& c : o["components"]) {
      out << "  " << (PlainText(c["name"]).empty() ? "(unnamed)" : PlainText(c["name"])) << " ("
          << PlainText(c["class"]) << ')';
      // A null left alone marks a component without a position; the other three numbers are then
      // not read.
      if (!c["left"].is_null())
        out << " at " << c["left"] << ',' << c["top"] << " size " << c["width"] << 'x'
            << c["height"];
      if (!c["parent"].is_null()) out << " parent=" << PlainText(c["parent"]);
      if (c.value("autoSize", false)) out << " autoSize";
      if (c.value("transparent", false)) out << " transparent";
      if (const Json& p = c["picture"]; !p.is_null())
        out << " picture=" << p["width"] << 'x' << p["height"] << ' ' << p["bitsPerPixel"] << "bpp";
      out << '\n';
    }
  } else if (type == "editor") {
    out << "project: " << (o["project"].is_null() ? "(none)" : PlainText(o["project"])) << '\n';
    if (o["files"].empty())
      out << "files: (none)\n";
    else
      out << "files:\n";
    for (const Json& f : o["files"]) out << "  " << PlainText(f) << '\n';
  } else if (type == "reg-list") {
    out << "key " << PlainText(o["key"]) << '\n';
    for (const Json& k : o["keys"]) out << "  [" << PlainText(k) << "]\n";
    for (const Json& v : o["values"]) {
      out << "  ";
      RenderRegData(out, v, "type");
      out << '\n';
    }
  } else if (type == "reg-value") {
    RenderRegData(out, o, "value-type");
    out << '\n';
  } else if (type == "reg-set") {
    out << "set " << PlainText(o["key"]) << " : ";
    RenderRegData(out, o, "value-type");
    out << '\n';
  } else if (type == "reg-delete") {
    out << "deleted value " << ValueName(o["name"]) << " of " << PlainText(o["key"]) << '\n';
  } else if (type == "reg-delete-key") {
    out << "deleted key " << PlainText(o["key"]) << '\n';
  } else if (type == "reg-export") {
    out << "exported " << PlainText(o["key"]) << " to " << PlainText(o["file"]) << " (" << PlainText(o["form"])
        << "): " << o["keys"] << " key(s), " << o["values"] << " value(s)"
        << (o.value("clean", false) ? ", replacing the key on import" : "") << '\n';
  } else if (type == "reg-import") {
    out << "imported " << PlainText(o["file"]) << " (" << PlainText(o["form"]) << "): " << o["keys"]
        << " key(s), " << o["values"] << " value(s) written, " << o["deleted-keys"]
        << " key(s) and " << o["deleted-values"] << " value(s) deleted\n";
  } else if (type == "open-file" || type == "open-project") {
    // The type doubles as the first word of the line, which lets one branch serve both.
    out << type << ' ' << PlainText(o["path"]) << ": " << (o.value("ok", false) ? "ok" : "failed")
        << '\n';
  } else if (type == "cursor") {
    out << "cursor " << o["cursor"] << '\n';
  } else if (type == "message-box") {
    out << "message box (" << PlainText(o["kind"]) << ") [";
    bool first = true;
    for (const Json& b : o["buttons"]) {
      out << (first ? "" : " ") << PlainText(b);
      first = false;
    }
    out << "]: " << PlainText(o["text"]) << '\n';
  } else if (type == "message-box-close") {
    out << "message box closed: " << PlainText(o["button"]) << '\n';
  } else if (type == "modal-open") {
    out << "modal form " << PlainText(o["form"]) << " opened: " << PlainText(o["caption"]) << '\n';
  } else if (type == "modal-close") {
    out << "modal form " << PlainText(o["form"]) << " closed with result " << o["result"] << '\n';
  } else if (type == "expert-loaded") {
    out << "loaded expert " << PlainText(o["name"]) << " from " << PlainText(o["path"]) << '\n';
  } else if (type == "load-error") {
    // Only text mode gets here: in JSON mode Emit has already written the load error to out_ as an
    // object.
    out_.flush();
    err_ << "qzhost: cannot load expert " << PlainText(o["path"]) << ": " << PlainText(o["message"]) << '\n';
    err_.flush();
  } else if (type == "release") {
    out << "released " << o["experts"] << " expert(s)";
    // A missing count reads as 0 and adds nothing to the line.
    if (o.value("remaining", 0) > 0)
      out << "; " << o["remaining"] << " menu item(s) they inserted were left behind and removed";
    out << '\n';
  } else if (RenderWindowText(out, o)) {
    // screenshot and the native-* test aids of the windows
  } else if (type == "help") {
    for (const Json& c : o["commands"])
      out << "  " << PlainText(c["usage"]) << "\n      " << PlainText(c["summary"]) << '\n';
  } else {
    // A type without a branch above is still shown, as raw JSON.
    out << o.dump() << '\n';
  }
}

}  // namespace qzhost
