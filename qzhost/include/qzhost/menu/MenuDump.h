// The `menu` command's output, written while it walks the menu tree: in JSON mode the same
// line that the whole document built first would give ({"type":"menu","path":[...],
// "items":[...]}), in text mode the same indented lines. Nothing grows with the tree but the
// depth of the walk.
//
// Borrows the tree and the stream; owns nothing.
#pragma once

#include <ostream>

#include "qzhost/menu/MenuTree.h"
#include "qzhost/output/Output.h"

namespace qzhost {

// One line: {"type":"menu","path":path,"items":[the items below node, each with its own]}.
void WriteMenuJson(std::ostream& out, const Json& path, const MenuNode& node);
// One line per item below node, indented by two spaces per level.
void WriteMenuText(std::ostream& out, const MenuNode& node);
// The text form of a menu document built whole ({"type":"menu",...}), the same lines as
// WriteMenuText's.
void AddMenuText(Output& output);

}  // namespace qzhost
