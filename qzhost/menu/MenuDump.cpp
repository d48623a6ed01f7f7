#include "qzhost/menu/MenuDump.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>
#include <vector>

namespace qzhost {

namespace {

// The text written so far, handed to the stream in large pieces: a stream's own operators cost
// more per call than the few bytes each of them writes.
class Writer {
 public:
  explicit Writer(std::ostream& out) : out_(out) { text_.reserve(kPiece + 4096); }
  ~Writer() { Flush(); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  Writer& operator<<(std::string_view text) {
    text_ += text;
    if (text_.size() >= kPiece) Flush();
    return *this;
  }
  Writer& operator<<(char c) {
    text_ += c;
    return *this;
  }
  Writer& operator<<(long long number) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    return *this << std::string_view(digits, static_cast<std::size_t>(end - digits));
  }
  void Flush() {
    out_.write(text_.data(), static_cast<std::streamsize>(text_.size()));
    text_.clear();
  }

 private:
  static constexpr std::size_t kPiece = 64 * 1024;
  std::ostream& out_;
  std::string text_;
};

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// An IDE text as a JSON string, escaped exactly as the JSON library's dump escapes it: the
// quote, the backslash and the control characters; everything else as it is (UTF-8).
void WriteJsonText(Writer& out, std::string_view text) {
  std::string converted;
  if (!IsAscii(text)) {
    converted = AnsiToUtf8(text);
    text = converted;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  out << '"';
  std::size_t plain = 0;  // start of the run of characters written as they are
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out << text.substr(plain, i - plain);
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
  out << text.substr(plain) << '"';
}

// A text in the output's UTF-8.
// A text as UTF-8 on one line of its own: each control character as a caret and a letter, as
// terminals show them (a line feed as ^J, DEL as ^?), so that a name with a line feed in it
// cannot split the item's line.
void WritePlain(Writer& out, std::string_view text) {
  std::string converted;
  if (!IsAscii(text)) {
    converted = AnsiToUtf8(text);
    text = converted;
  }
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto code = static_cast<unsigned char>(text[i]);
    if (code >= 0x20 && code != 0x7f) continue;
    const char caret[2] = {'^', static_cast<char>(code ^ 0x40)};
    out << text.substr(start, i - start) << std::string_view(caret, 2);
    start = i + 1;
  }
  out << text.substr(start);
}

const char* Bool(bool value) { return value ? "true" : "false"; }

bool Breaks(const MenuNode& item) { return (item.flags & (ide::mfBarBreak | ide::mfBreak)) != 0; }

// The whole hints along the walk, one per depth, each made from the one above it: a hint kept
// as the rest of its parent's is not put together again from the top for every item.
class Hints {
 public:
  // The whole hint of item at depth (its parent's being the one at depth - 1, or none at 0).
  const std::string& Of(const MenuNode& item, std::size_t depth) {
    if (hints_.size() <= depth) hints_.resize(depth + 1);
    std::string& hint = hints_[depth];
    if (depth > 0 && item.hintFromParent) {
      hint = hints_[depth - 1];
      item.texts.AppendHint(hint);
    } else if (item.hintFromParent) {
      hint = MenuTree::Hint(&item);
    } else {
      hint.clear();
      item.texts.AppendHint(hint);
    }
    return hint;
  }

 private:
  std::vector<std::string> hints_;
};

void WriteItemsJson(Writer& out, Hints& hints, const MenuNode& node, std::size_t depth) {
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
    WriteJsonText(out, hints.Of(item, depth));
    out << ",\"context\":" << static_cast<long long>(item.context)
        << ",\"enabled\":" << Bool(item.Enabled()) << ",\"visible\":" << Bool(item.Visible())
        << ",\"break\":" << Bool(Breaks(item)) << ",\"separator\":" << Bool(item.IsSeparator())
        << ",\"flags\":" << static_cast<long long>(item.flags) << ",\"items\":";
    WriteItemsJson(out, hints, item, depth + 1);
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

void WriteItemsText(Writer& out, Hints& hints, const MenuNode& node, std::size_t depth) {
  const int count = MenuTree::ChildCount(&node);
  for (int i = 0; i < count; ++i) {
    const MenuNode& item = *MenuTree::Child(&node, i);
    for (std::size_t d = 0; d < depth; ++d) out << "  ";
    if (item.IsSeparator()) {
      out << "-----";
    } else {
      WritePlain(out, item.texts.caption());
    }
    if (!item.texts.name().empty()) {
      out << "  [";
      WritePlain(out, item.texts.name());
      out << ']';
    }
    out << "  " << (item.Enabled() ? "enabled" : "disabled") << ' '
        << (item.Visible() ? "visible" : "hidden");
    if (Breaks(item)) out << " break";
    out << "  context=" << static_cast<long long>(item.context);
    if (const std::string& hint = hints.Of(item, depth); !hint.empty()) {
      out << "  hint=";
      WritePlain(out, hint);
    }
    out << '\n';
    WriteItemsText(out, hints, item, depth + 1);
  }
}

}  // namespace

void WriteMenuJson(std::ostream& out, const Json& path, const MenuNode& node) {
  Writer writer(out);
  Hints hints;
  writer << "{\"type\":\"menu\",\"path\":" << std::string_view(path.dump()) << ",\"items\":";
  WriteItemsJson(writer, hints, node, 0);
  writer << "}\n";
}

void WriteMenuText(std::ostream& out, const MenuNode& node) {
  Writer writer(out);
  Hints hints;
  WriteItemsText(writer, hints, node, 0);
}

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
