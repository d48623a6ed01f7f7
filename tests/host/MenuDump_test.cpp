// The streamed `menu` output against the output of the whole document built first and handed
// to Output::Emit, in both modes, on a menu with every kind of item and text that renders
// differently.
#include "qzhost/menu/MenuDump.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "qzhost/menu/MenuTree.h"
#include "qzhost/output/Output.h"

namespace {

using qzhost::Json;
using qzhost::MenuNode;
using qzhost::MenuTree;

// The menu document as the whole tree of JSON values.
Json ItemsDocument(const MenuNode& node) {
  // Starts as an array so that an item without children gives an empty list; the recursion at
  // "items" ends there.
  Json items = Json::array();
  for (int i = 0; i < MenuTree::ChildCount(&node); ++i) {
    const MenuNode& child = *MenuTree::Child(&node, i);
    items.push_back({{"caption", qzhost::JsonText(child.texts.caption())},
                     {"name", qzhost::JsonText(child.texts.name())},
                     {"hint", qzhost::JsonText(MenuTree::Hint(&child))},
                     {"context", child.context},
                     {"enabled", child.Enabled()},
                     {"visible", child.Visible()},
                     {"break", (child.flags & (ide::mfBarBreak | ide::mfBreak)) != 0},
                     {"separator", child.IsSeparator()},
                     {"flags", child.flags},
                     {"items", ItemsDocument(child)}});
  }
  return items;
}

// Index -1 appends, so the order of the calls is the order in the menu. The node returned belongs
// to the tree and can serve as parent for later calls.
MenuNode* Add(MenuTree& tree, MenuNode* parent, std::string_view caption, std::string_view name,
              std::string_view hint, int context, ide::TIMenuFlags flags) {
  qzhost::NewItem item;
  item.caption = caption;
  item.name = name;
  item.hint = hint;
  item.context = context;
  item.flags = flags;
  return tree.Insert(parent, -1, std::move(item));
}

TEST(MenuDumpTest, StreamedOutputEqualsTheWholeDocumentsInBothModes) {
  MenuTree tree;
  constexpr ide::TIMenuFlags kShown = ide::mfEnabled | ide::mfVisible;
  MenuNode* file = Add(tree, tree.Bar(), "&File", "FileMenu", "", 0, kShown);
  // The byte E9 on its own is not valid UTF-8, while the quotes, backslash and control characters
  // need escaping in JSON.
  Add(tree, file, "Caf\xE9 \"quoted\" back\\slash\ttab\x01\x1f\x7f\r\n\b\f end", "",
      "C:\\Src\\caf\xE9.pas", 666, kShown);
  Add(tree, file, "-", "Sep", "", 0, kShown);
  // Visible but not enabled; its child "hidden" is the reverse, so the two flags are seen to be
  // reported separately.
  MenuNode* sub = Add(tree, file, "Sub", "", "/src/sub", 0, ide::mfVisible | ide::mfBarBreak);
  Add(tree, sub, "hidden", "", "/src/sub/hidden.pas", -7, ide::mfEnabled);
  Add(tree, sub, "", "", "", 777, kShown | ide::mfBreak);
  Add(tree, tree.Bar(), "&Tools", "ToolsMenu", "", 0, kShown);

  const Json path = Json::array({"&File"});
  const struct {
    const MenuNode* node;
    Json path;
  } cases[] = {{tree.Bar(), Json::array()}, {file, path}, {sub, Json::array({"&File", "Sub"})}};
  // Starting at the bar, a menu and a submenu shows that both ways agree at any depth. The path is
  // only copied into the document; the node decides which items are listed.
  for (const auto& c : cases) {
    const Json document = {{"type", "menu"}, {"path", c.path}, {"items", ItemsDocument(*c.node)}};
    for (bool json : {true, false}) {
      std::ostringstream expected, actual, err;
      qzhost::Output whole(json, expected, err);
      qzhost::AddMenuText(whole);
      whole.Emit(document);
      qzhost::Output(json, actual, err).EmitStreamed([&](std::ostream& out, bool asJson) {
        if (asJson) {
          qzhost::WriteMenuJson(out, c.path, *c.node);
        } else {
          qzhost::WriteMenuText(out, *c.node);
        }
      });
      EXPECT_EQ(actual.str(), expected.str()) << (json ? "json" : "text");
      // Two empty outputs would also be equal, so this makes sure that something was printed.
      EXPECT_GT(expected.str().size(), 10u);
    }
  }
}

}  // namespace

namespace {

TEST(MenuDumpTest, ControlCharactersInTextsKeepEachItemOnOneLine) {
  qzhost::MenuTree tree;
  constexpr ide::TIMenuFlags kShown = ide::mfEnabled | ide::mfVisible;
  Add(tree, tree.Bar(), "two\nlines\x7f", "", "C:\\new\\line\n.pas", 666, kShown);
  std::ostringstream out;
  qzhost::WriteMenuText(out, *tree.Bar());
  // A control character prints as ^ and its code with bit 0x40 flipped: newline 0x0A becomes J
  // (0x4A) and 0x7F becomes ? (0x3F). The hint's backslashes are ordinary characters and stay
  // single.
  EXPECT_EQ(out.str(), "two^Jlines^?  enabled visible  context=666  hint=C:\\new\\line^J.pas\n");
}

}  // namespace
