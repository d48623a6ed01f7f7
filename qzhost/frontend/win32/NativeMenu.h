// NativeMenu: the menu tree as a real Windows menu bar. As the tree's observer it keeps one
// HMENU per item that has children (the bar's own for the top level) and puts each visible
// item into its parent's HMENU at the position it has among its visible siblings: captions
// with their '&', separators, MF_GRAYED for disabled items, MFT_MENUBARBREAK for column breaks
// (MFT_MENUBREAK for a break without a bar), checks; hidden items are left out. Every item
// gets a command id (up to 65535 of them), so that WM_COMMAND finds it again.
//
// Owns the HMENUs; borrows the tree, and stops following it when the tree goes first.
// Once the bar is a window's menu, the window redraws it after changes at the top level.
#pragma once

#include <windows.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "qzhost/menu/MenuTree.h"

namespace qzhost::win32 {

class NativeMenu final : public MenuObserver {
 public:
  explicit NativeMenu(MenuTree& tree);
  NativeMenu(const NativeMenu&) = delete;
  NativeMenu& operator=(const NativeMenu&) = delete;
  ~NativeMenu() override;

  // The menu bar (SetMenu it on a window, then tell SetWindow).
  HMENU bar() const { return bar_; }
  void SetWindow(HWND window) { window_ = window; }
  // The item of a WM_COMMAND id, or null when it has gone since.
  MenuNode* ItemOfCommand(UINT id) const;
  // The HMENU that shows node's children (the bar for the bar), or null.
  HMENU SubmenuOf(const MenuNode* node) const;
  // node's position in its parent's HMENU, or -1 when it is not shown.
  int NativePosition(const MenuNode* node) const;

  void Inserted(const MenuNode& node) override;
  void Removing(const MenuNode& node) override;
  void Changed(const MenuNode& node) override;
  void TreeGone() override { tree_ = nullptr; }
  // The tree still exists.
  bool attached() const { return tree_ != nullptr; }

 private:
  struct Native {
    UINT id = 0;              // 0: no id was left
    HMENU submenu = nullptr;  // owned once created
    bool shown = false;       // in the parent's HMENU
    int hiddenChildren = 0;   // children that are not shown
  };
  Native* Find(const MenuNode* node);
  const Native* Find(const MenuNode* node) const;
  // The HMENU of parent's children, made (and hung on parent's item) when missing.
  HMENU EnsureSubmenu(const MenuNode& parent);
  // Position among the shown siblings.
  int PositionOf(const MenuNode& node) const;
  void Show(const MenuNode& node, Native& native);
  void Hide(const MenuNode& node, Native& native);
  void Describe(const MenuNode& node, const Native& native, MENUITEMINFOA& info,
                std::string& caption) const;
  void Forget(const MenuNode& node);
  void Redraw(const MenuNode& parent) const;

  MenuTree* tree_;  // null once the tree has gone
  const MenuNode* barNode_;
  HMENU bar_ = nullptr;
  HWND window_ = nullptr;
  int barHidden_ = 0;  // top-level items not shown
  std::unordered_map<const MenuNode*, Native> items_;
  std::vector<NodeHandle> commands_;  // by id - kFirstCommand
  std::vector<UINT> freeIds_;
};

}  // namespace qzhost::win32
