// Checks a built directory menu, so that the benchmark never times a broken build.
//
// Reads the host's menu tree; borrows the root item and changes nothing.
#pragma once

#include <cstddef>
#include <string>

#include "qzhost/menu/MenuTree.h"

namespace qzbench {

struct MenuCheck {
  std::size_t directoryItems = 0;  // sub-directory items at every depth below the root
  std::size_t fileItems = 0;       // file items at every depth below the root
  std::string fault;               // empty when the menu is well formed; else the first fault
};

// Walks every submenu below root and checks that each one lists its sub-directory items
// (context 0) first and its file items after them, each group in non-descending
// classlib::CompareText order of the captions; that exactly the positions 20, 40, 60, ...
// carry the bar break; and that no sub-directory item is empty.
MenuCheck CheckDirectoryMenu(const qzhost::MenuNode& root);

}  // namespace qzbench
