#include "qzhost/menu/MenuDump.h"

#include <algorithm>
#include <string>

namespace qzhost {

namespace {

// An IDE text as a JSON string, escaped exactly as the JSON library's dump escapes it: the
// quote, the backslash and the control characters; everything else as it is (UTF-8).
void WriteJsonText(std::ostream& out, std::string_view text) {
  const bool ascii = std::all_of(text.begin(), text.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  std::string converted;
  if (!ascii) {
    converted = AnsiToUtf8(text);
    text = converted;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  out << '"';
  std::size_t plain = 0;  // start of the run of characters written as they are
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.write(text.data() + plain, static_cast<std::streamsize>(i - plain));
    plain = i + 1;
    switch (c) {
      case '"':
        out << "\\\"";
        break;
      case '\\':
        out << "\\\\";
        break;
      case '\b':
        out << "\\b";
        break;
      case '\f':
        out << "\\f";
        break;
      case '\n':
        out << "\\n";
        break;
      case '\r':
        out << "\\r";
        break;
      case '\t':
        out << "\\t";
        break;
      default:
        out << "\\u00" << kHex[c >> 4] << kHex[c & 15];
        break;
    }
  }
  out.write(text.data() + plain, static_cast<std::streamsize>(text.size() - plain));
  out << '"';
}

const char* Bool(bool value) { return value ? "true" : "false"; }

bool Breaks(const MenuNode& item) { return (item.flags & (ide::mfBarBreak | ide::mfBreak)) != 0; }

void WriteItemsJson(std::ostream& out, const MenuNode& node) {
  out << '[';
  const int count = MenuTree::ChildCount(&node);
  for (int i = 0; i < count; ++i) {
    const MenuNode& item = *MenuTree::Child(&node, i);
    if (i > 0) out << ',';
    out << "{\"caption\":";
    WriteJsonText(out, item.texts.caption());
    out << ",\"name\":";
    WriteJsonText(out, item.texts.name());
    out << ",\"hint\":";
    WriteJsonText(out, MenuTree::Hint(&item));
    out << ",\"context\":" << item.context << ",\"enabled\":" << Bool(item.Enabled())
        << ",\"visible\":" << Bool(item.Visible()) << ",\"break\":" << Bool(Breaks(item))
        << ",\"separator\":" << Bool(item.IsSeparator()) << ",\"flags\":" << item.flags
        << ",\"items\":";
    WriteItemsJson(out, item);
    out << '}';
  }
  out << ']';
}

// A text on one line of its own: each control character as a caret and a letter, as terminals
// show them (a line feed as ^J, DEL as ^?), so that a name with a line feed in it cannot split
// the item's line.
std::string OneLine(std::string_view text) {
  std::string line;
  line.reserve(text.size());
  for (const char c : text) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 0x20 || code == 0x7f) {
      line += '^';
      line += static_cast<char>(code ^ 0x40);
    } else {
      line += c;
    }
  }
  return line;
}

void WriteItemsText(std::ostream& out, const MenuNode& node, int depth) {
  const int count = MenuTree::ChildCount(&node);
  for (int i = 0; i < count; ++i) {
    const MenuNode& item = *MenuTree::Child(&node, i);
    out << std::string(static_cast<std::size_t>(depth) * 2, ' ');
    if (item.IsSeparator()) {
      out << "-----";
    } else {
      out << OneLine(AnsiToUtf8(item.texts.caption()));
    }
    if (!item.texts.name().empty()) out << "  [" << OneLine(AnsiToUtf8(item.texts.name())) << "]";
    out << "  " << (item.Enabled() ? "enabled" : "disabled") << ' '
        << (item.Visible() ? "visible" : "hidden");
    if (Breaks(item)) out << " break";
    out << "  context=" << item.context;
    if (const std::string hint = MenuTree::Hint(&item); !hint.empty())
      out << "  hint=" << OneLine(AnsiToUtf8(hint));
    out << '\n';
    WriteItemsText(out, item, depth + 1);
  }
}

}  // namespace

void WriteMenuJson(std::ostream& out, const Json& path, const MenuNode& node) {
  out << "{\"type\":\"menu\",\"path\":" << path.dump() << ",\"items\":";
  WriteItemsJson(out, node);
  out << "}\n";
}

void WriteMenuText(std::ostream& out, const MenuNode& node) { WriteItemsText(out, node, 0); }

namespace {

void RenderMenuItems(std::ostream& out, const Json& items, int depth) {
  for (const Json& item : items) {
    out << std::string(static_cast<std::size_t>(depth) * 2, ' ');
    if (item.value("separator", false)) {
      out << "-----";
    } else {
      out << OneLine(PlainText(item["caption"]));
    }
    if (const std::string name = PlainText(item["name"]); !name.empty())
      out << "  [" << OneLine(name) << "]";
    out << "  " << (item.value("enabled", false) ? "enabled" : "disabled") << ' '
        << (item.value("visible", false) ? "visible" : "hidden");
    if (item.value("break", false)) out << " break";
    out << "  context=" << item.value("context", 0);
    if (const std::string hint = PlainText(item["hint"]); !hint.empty())
      out << "  hint=" << OneLine(hint);
    out << '\n';
    RenderMenuItems(out, item["items"], depth + 1);
  }
}

}  // namespace

void AddMenuText(Output& output) {
  output.AddRenderer("menu",
                     [](std::ostream& out, const Json& o) { RenderMenuItems(out, o["items"], 0); });
}

}  // namespace qzhost
