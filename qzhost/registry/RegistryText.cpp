// The text form of the reg command's results.
#include "qzhost/registry/RegistryCommands.h"

namespace qzhost {

namespace {

// A value's name for a person: the key's default value, whose name is empty, as the registry's
// own tools name it.
std::string ValueName(const Json& name) {
  const std::string text = PlainText(name);
  return text.empty() ? "(Default)" : text;
}

void RenderRegData(std::ostream& out, const Json& value, const char* typeKey) {
  out << ValueName(value["name"]) << " (" << PlainText(value[typeKey])
      << ") = " << PlainText(value["data"]);
}

void RenderList(std::ostream& out, const Json& o) {
  out << "key " << PlainText(o["key"]) << '\n';
  for (const Json& k : o["keys"]) out << "  [" << PlainText(k) << "]\n";
  for (const Json& v : o["values"]) {
    out << "  ";
    RenderRegData(out, v, "type");
    out << '\n';
  }
}

void RenderValue(std::ostream& out, const Json& o) {
  RenderRegData(out, o, "value-type");
  out << '\n';
}

void RenderSet(std::ostream& out, const Json& o) {
  out << "set " << PlainText(o["key"]) << " : ";
  RenderRegData(out, o, "value-type");
  out << '\n';
}

void RenderDelete(std::ostream& out, const Json& o) {
  out << "deleted value " << ValueName(o["name"]) << " of " << PlainText(o["key"]) << '\n';
}

void RenderDeleteKey(std::ostream& out, const Json& o) {
  out << "deleted key " << PlainText(o["key"]) << '\n';
}

void RenderExport(std::ostream& out, const Json& o) {
  out << "exported " << PlainText(o["key"]) << " to " << PlainText(o["file"]) << " ("
      << PlainText(o["form"]) << "): " << o["keys"] << " key(s), " << o["values"] << " value(s)"
      << (o.value("clean", false) ? ", replacing the key on import" : "") << '\n';
}

void RenderImport(std::ostream& out, const Json& o) {
  out << "imported " << PlainText(o["file"]) << " (" << PlainText(o["form"]) << "): " << o["keys"]
      << " key(s), " << o["values"] << " value(s) written, " << o["deleted-keys"] << " key(s) and "
      << o["deleted-values"] << " value(s) deleted\n";
}

}  // namespace

void AddRegistryText(Output& output) {
  output.AddRenderer("reg-list", RenderList);
  output.AddRenderer("reg-value", RenderValue);
  output.AddRenderer("reg-set", RenderSet);
  output.AddRenderer("reg-delete", RenderDelete);
  output.AddRenderer("reg-delete-key", RenderDeleteKey);
  output.AddRenderer("reg-export", RenderExport);
  output.AddRenderer("reg-import", RenderImport);
}

}  // namespace qzhost
