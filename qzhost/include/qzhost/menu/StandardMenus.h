// StandardMenus: the main menu of the IDE as it stands before any add-in is loaded: the menu
// bar's &File, &Edit, &Search, &View, &Project, &Run, &Component, &Database, &Tools and &Help
// menus and their items, separators included, each with its component name (FileMenu,
// FileNewItem, FileClosedFilesItem, ToolsMenu, ToolsToolsItem, HelpMenu, ...). Every item is
// enabled and visible, owned by the host and has no click handler.
#pragma once

#include <string_view>

#include "qzhost/menu/MenuTree.h"

namespace qzhost {

// Appends the standard menus to the menu bar of tree.
void BuildStandardMenus(MenuTree& tree);
// Whether one of the standard menu items has the component name name (compared without regard
// to ASCII letter case, as MenuTree::FindByName compares).
bool IsStandardMenuName(std::string_view name);

}  // namespace qzhost
