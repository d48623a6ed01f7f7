/*
 * Walks a menu recursively with a single MenuCheck passed by reference, so all levels add to the
 * same counters and share one fault. A fault set deep down ends the loop at every level above it.
 * The counts are therefore complete only when fault is empty. The root itself is not counted, and
 * a root without children passes.
 */
#include "MenuCheck.h"

#include "classlib/SysUtils.h"

namespace qzbench {

namespace {

constexpr int kColumnLength = 20;

// Checks the submenu of parent and, depth first, every submenu below it; stops at the first
// fault.
void CheckSubmenu(const qzhost::MenuNode& parent, const std::string& path, MenuCheck& check) {
  const int count = qzhost::MenuTree::ChildCount(&parent);
  const qzhost::MenuNode* previous = nullptr;
  for (int i = 0; i < count && check.fault.empty(); ++i) {
    const qzhost::MenuNode* item = qzhost::MenuTree::Child(&parent, i);
    const std::string where = path + " > position " + std::to_string(i);
    if (item == nullptr) {
      check.fault = where + ": no item";
      return;
    }
    const bool isDirectory = item->context == 0;
    // Position 0 needs its own test because 0 % 20 is 0 too; the first break belongs at position
    // 20, the 21st item.
    const bool wantsBreak = i > 0 && i % kColumnLength == 0;
    if (((item->flags & ide::mfBarBreak) != 0) != wantsBreak) {
      check.fault = where + (wantsBreak ? ": no column break" : ": a stray column break");
      return;
    }
    if (previous != nullptr) {
      const bool previousIsDirectory = previous->context == 0;
      if (isDirectory && !previousIsDirectory) {
        check.fault = where + ": a sub-directory after a file";
        return;
      }
      // Captions are compared only within one group, so the first file may sort before the last
      // sub-directory. Equal captions pass.
      if (isDirectory == previousIsDirectory &&
          classlib::CompareText(previous->texts.caption(), item->texts.caption()) > 0) {
        check.fault = where + ": \"" + std::string(item->texts.caption()) + "\" after \"" +
                      std::string(previous->texts.caption()) + "\"";
        return;
      }
    }
    if (isDirectory) {
      ++check.directoryItems;
      if (qzhost::MenuTree::ChildCount(item) == 0) {
        check.fault = where + ": an empty sub-directory item";
        return;
      }
      CheckSubmenu(*item, path + " > " + std::string(item->texts.caption()), check);
    } else {
      ++check.fileItems;
    }
    previous = item;
  }
}

}  // namespace

MenuCheck CheckDirectoryMenu(const qzhost::MenuNode& root) {
  MenuCheck check;
  CheckSubmenu(root, std::string(root.texts.caption()), check);
  return check;
}

}  // namespace qzbench
