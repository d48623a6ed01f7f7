/*
 * Prints a menu either as one line of JSON or as an indented listing. Both public functions hand
 * the given node to a recursive writer that prints each child and then descends into it, so the
 * given node itself does not appear, only what lies below it. Hints come out whole, even where a
 * node stores just the end of one.
 */
#include "qzhost/MenuDump.h"

#include <string>

namespace qzhost {

namespace {

// An IDE text as a JSON string, escaped as the JSON library escapes it.
void WriteJsonText(std::ostream& out, std::string_view text) { out << JsonText(text).dump(); }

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
    // Break is decoded from flags, and flags follows as the raw number, so bits without a key of
    // their own still reach the reader.
    out << ",\"context\":" << item.context << ",\"enabled\":" << Bool(item.Enabled())
        << ",\"visible\":" << Bool(item.Visible()) << ",\"break\":" << Bool(Breaks(item))
        << ",\"separator\":" << Bool(item.IsSeparator()) << ",\"flags\":" << item.flags
        << ",\"items\":";
    // A leaf ends the recursion: its count is 0, so its items are written as [].
    WriteItemsJson(out, item);
    out << '}';
  }
  out << ']';
}

void WriteItemsText(std::ostream& out, const MenuNode& node, int depth) {
  const int count = MenuTree::ChildCount(&node);
  for (int i = 0; i < count; ++i) {
    const MenuNode& item = *MenuTree::Child(&node, i);
    // Two spaces per level: the first level has depth 0 and no indent, its grandchildren have
    // depth 2 and four spaces.
    out << std::string(static_cast<std::size_t>(depth) * 2, ' ');
    if (item.IsSeparator()) {
      out << "-----";
    } else {
      out << AnsiToUtf8(item.texts.caption());
    }
    if (!item.texts.name().empty()) out << "  [" << AnsiToUtf8(item.texts.name()) << "]";
    out << "  " << (item.Enabled() ? "enabled" : "disabled") << ' '
        << (item.Visible() ? "visible" : "hidden");
    if (Breaks(item)) out << " break";
    out << "  context=" << item.context;
    if (const std::string hint = MenuTree::Hint(&item); !hint.empty())
      out << "  hint=" << AnsiToUtf8(hint);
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

}  // namespace qzhost
