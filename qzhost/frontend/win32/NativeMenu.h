// NativeMenu: the menu tree as a real Windows menu bar, made on demand. The bar holds the
// top-level items, each with children hung with a pop-up menu of its own; every other menu is
// filled when it is about to open (WM_INITMENUPOPUP) and emptied when the menu loop ends, so
// that native menus and command ids are spent only on what is open, whatever the size of the
// tree. Below the bar, the items of one open menu that have children share one empty menu,
// the next level's: Windows draws their arrows and sends WM_INITMENUPOPUP for it with the
// position of the item that opens it, and that item's children fill it then. A level holds the
// items it shows in native order: captions with their '&', separators, MF_GRAYED for disabled
// items, MFT_MENUBARBREAK for column breaks (MFT_MENUBREAK for a break without a bar), checks;
// hidden items are left out.
//
// Command ids go to the items of the bar and of open menus only. When a menu closes, its ids
// still name their items until the message LoopEnded posts arrives (the WM_COMMAND of a choice
// in the loop is posted before it, so it still finds its item); only then are they reused, and
// the shared menus that nothing shows any more destroyed. Changes of the tree below closed
// menus cost nothing native; changes in an open one update it.
//
// Live native menus are capped (the bar, the top-level pop-ups and the shared menus): a menu
// beyond the cap, like one that Windows refuses, is not made, and the failure is reported once
// through Report, naming what could not be shown and why; the tree stays as it is. What a
// run of the tree's changes could not show (a menu built item by item) is reported in one
// message, from the message it posts to the window (Flush).
//
// Owns the HMENUs; borrows the tree, and stops following it when the tree goes first.
// Once the bar is a window's menu, the window redraws it after changes at the top level.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "SystemError.h"
#include "qzhost/menu/MenuTree.h"

namespace qzhost::win32 {

class NativeMenu final : public MenuObserver {
 public:
  using Report = FailureReport;
  // The message LoopEnded posts to the window (wParam: its stamp); hand it to Release.
  static constexpr UINT kReleaseMessage = WM_APP + 0x51;
  // The message posted when the tree's changes left something unshown; hand it to Flush.
  static constexpr UINT kReportMessage = WM_APP + 0x52;
  // Live native menus when no cap is set: well below the 10,000 user objects a process may
  // have on Windows by default, which the windows of the forms share.
  static constexpr std::size_t kDefaultMenuLimit = 4000;

  NativeMenu(MenuTree& tree, std::size_t menuLimit, Report report);
  NativeMenu(const NativeMenu&) = delete;
  NativeMenu& operator=(const NativeMenu&) = delete;
  ~NativeMenu() override;

  // The menu bar (SetMenu it on a window, then tell SetWindow); null when it could not be made.
  HMENU bar() const { return bar_; }
  void SetWindow(HWND window);
  // Reports in one message each what the tree's changes since the last Flush could not show.
  void Flush();
  // The item of a WM_COMMAND id, or null when it has gone since.
  MenuNode* ItemOfCommand(UINT id) const;

  // WM_INITMENUPOPUP: menu opens from the item at position of the menu above it. Fills menu
  // when it is one of these menus (true); a failure is reported.
  bool Opening(HMENU menu, UINT position);
  // WM_EXITMENULOOP: every menu below the bar has closed. Empties them and posts
  // kReleaseMessage to the window.
  void LoopEnded();
  // kReleaseMessage with its stamp: the ids of the menus closed before it are reused from now
  // on, and the shared menus destroyed when nothing has opened since.
  void Release(WPARAM stamp);

  // For the test aids, the menu loop's steps without the loop. Opens the menus down to node,
  // each from the item above it, as the loop does when a user opens them; returns the menu
  // that shows node's children (the bar for the bar). Throws std::runtime_error naming what
  // could not be shown (nothing is reported then). LoopEnded closes them again.
  HMENU Open(const MenuNode* node);
  // The item at position of an open menu, or null.
  const MenuNode* ItemAt(HMENU menu, int position) const;
  // The menu that will show node's children when it opens (the bar for the bar), made when
  // missing; throws std::runtime_error naming what could not be made.
  HMENU MenuFor(const MenuNode* node);
  // node's position among the items its parent's menu shows, or -1 when node or an item above
  // it is hidden.
  static int PositionOf(const MenuNode* node);
  // Live native menus.
  std::size_t LiveMenus() const;
  // node has a child that is shown (gone not counting): its item opens a submenu.
  static bool HasShownChild(const MenuNode& node, const MenuNode* gone = nullptr);

  void Inserted(const MenuNode& node) override;
  void Removing(const MenuNode& node) override;
  void Changed(const MenuNode& node) override;
  void TreeGone() override;
  // The tree still exists.
  bool attached() const { return tree_ != nullptr; }

 private:
  // A menu that shows an item's children: the bar (level 0), a top-level pop-up (level 1) or
  // the menu shared by the items with children of the level above.
  struct Level {
    const MenuNode* node = nullptr;  // whose children it shows
    HMENU menu = nullptr;
    std::vector<const MenuNode*> shown;  // by native position
    std::vector<UINT> ids;               // by native position; 0 for items with a submenu
    std::vector<bool> bare;              // by native position: shown greyed, its submenu not made
  };

  // Made within the cap, or null with why in failure.
  HMENU MakeMenu(bool popup, std::string& failure);
  // The menu shared by the items with children of level depth (depth >= 1), made when
  // missing; null with why in failure.
  HMENU SharedMenu(std::size_t depth, std::string& failure);
  // Fills level (empty) with its node's visible children; false with why in failure, the
  // level left empty then. Items whose submenu could not be made are shown greyed, without
  // it, and named in failure, while the rest are shown (and true returned).
  bool Fill(std::size_t depth, std::string& failure);
  // Takes every item off level's menu and retires its ids.
  void Empty(Level& level);
  // Closes the levels from depth on.
  void CloseFrom(std::size_t depth);
  // Opens the child's menu below the open level depth - 1; failure says why it could not.
  bool OpenLevel(std::size_t depth, const MenuNode* node, HMENU menu, std::string& failure);
  // The item's native description in level depth; submenu is what it opens (or null).
  void Describe(const MenuNode& node, UINT id, HMENU submenu, MENUITEMINFOA& info,
                std::string& caption) const;
  // The submenu node opens at level depth, made when missing (null: none, or failed, with
  // failure set).
  HMENU SubmenuAt(std::size_t depth, const MenuNode& node, std::string& failure);
  UINT TakeId(const MenuNode& node);
  void RetireId(UINT id);
  // The open level showing node's children, or null.
  Level* LevelOf(const MenuNode* node);
  std::size_t DepthOf(const Level& level) const;
  // Where node is or would be among level's items.
  static std::size_t SlotOf(const Level& level, const MenuNode& node, bool& present);
  // Brings node's item in its parent's open menu in step with the tree, gone (node or one of
  // its children, about to go) left out; arrowOnly: only node's children changed.
  void Refresh(const MenuNode& node, const MenuNode* gone, bool arrowOnly);
  // Closes the open menus that show node's children or those of an item below it.
  void CloseBelow(const MenuNode& node);
  void Redraw(const Level& level) const;
  void Fail(const std::string& message) const;
  // Keeps for Flush that the item at path (a submenu: its submenu) could not be shown.
  void Defer(bool submenu, const MenuNode& node, const std::string& why);

  MenuTree* tree_;  // null once the tree has gone
  std::size_t limit_;
  Report report_;
  HMENU bar_ = nullptr;
  HWND window_ = nullptr;
  std::vector<Level> open_;                               // [0]: the bar
  std::unordered_map<const MenuNode*, HMENU> topPopups_;  // of the bar's items
  std::vector<HMENU> shared_;                             // [depth]: shared by its items
  std::vector<NodeHandle> commands_;                      // by id - kFirstCommand
  std::vector<UINT> freeIds_;
  std::vector<UINT> retired_;                                    // since the last LoopEnded
  std::vector<std::pair<WPARAM, std::vector<UINT>>> releasing_;  // posted, by stamp
  WPARAM stamp_ = 0;                                             // of the last open or post
  bool quiet_ = false;   // Open: failures go to the caller, not to report_
  std::string bareWhy_;  // why the last submenus shown without them could not be made
  struct Unshown {
    bool submenu;
    std::string path;
    std::string why;
  };
  std::vector<Unshown> unshown_;  // for Flush
  bool flushPosted_ = false;
};

}  // namespace qzhost::win32
