// MenuServices: the host's side of TIMenuItemIntf and TIMainMenuIntf, over a MenuTree it
// borrows.
//
// A reference either owns its item (handed out by InsertItem: the last Release removes the item
// and its subtree) or owns nothing (every lookup). The owning reference is the item's node
// itself (MenuNode, which implements the interface and counts its owning references), so a
// menu of a million items holds no reference objects besides its nodes; the node is not reused
// while an owning reference to it is held. A lookup (MenuItemRef) names one node by
// NodeHandle. Either stays safe after its item is gone: every call on a reference whose item has
// been removed fails softly (empty texts and references, false, 0, and -1 from GetIndex).
//
// Lookup objects come from a free list owned by MenuServices and go back to it on their last
// Release, so a GetItem/Release pair allocates nothing. Every reference must end before the
// MenuServices that made it is destroyed (the host releases its add-ins first).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "ide/ToolIntf.h"
#include "qzhost/menu/MenuTree.h"

namespace qzhost {

class MenuServices;

// Calls into the menu services, for benchmarks and diagnostics.
struct MenuCounters {
  std::uint64_t insertItem = 0;
  std::uint64_t getItem = 0;
  std::uint64_t findMenuItem = 0;
  std::uint64_t referencesMade = 0;
  std::uint64_t referencesEnded = 0;
  std::uint64_t ownedRemovals = 0;  // items removed by ending an InsertItem reference
};

class MenuItemRef final : public ide::TIMenuItemIntf {
 public:
  MenuItemRef() = default;
  ~MenuItemRef() override = default;

  int AddRef() override { return ++count_; }
  int Release() override;

  bool DestroyMenuItem() override;
  int GetIndex() override;
  int GetItemCount() override;
  ide::Ref<ide::TIMenuItemIntf> GetItem(int index) override;
  std::string GetName() override;
  ide::Ref<ide::TIMenuItemIntf> GetParent() override;
  std::string GetCaption() override;
  bool SetCaption(const std::string& caption) override;
  int GetShortCut() override;
  bool SetShortCut(int shortCut) override;
  ide::TIMenuFlags GetFlags() override;
  bool SetFlags(ide::TIMenuFlags mask, ide::TIMenuFlags flags) override;
  int GetGroupIndex() override;
  bool SetGroupIndex(int groupIndex) override;
  std::string GetHint() override;
  bool SetHint(const std::string& hint) override;
  int GetContext() override;
  bool SetContext(int context) override;
  ide::TIMenuClickEvent GetOnClick() override;
  bool SetOnClick(ide::TIMenuClickEvent onClick) override;
  ide::Ref<ide::TIMenuItemIntf> InsertItem(int index, const std::string& caption,
                                           const std::string& name, const std::string& hint,
                                           int shortCut, int context, int groupIndex,
                                           ide::TIMenuFlags flags,
                                           ide::TIMenuClickEvent onClick) override;

  // The item, or null when it has been removed.
  MenuNode* node() const { return handle_.get(); }

 private:
  friend class MenuServices;
  MenuServices* services_ = nullptr;
  NodeHandle handle_;
  int count_ = 0;
  OwnerTag owner_ = kHostOwner;  // whose calls come through this reference
};

class MenuServices {
 public:
  explicit MenuServices(MenuTree& tree) : tree_(tree) { tree_.SetServices(this); }
  MenuServices(const MenuServices&) = delete;
  MenuServices& operator=(const MenuServices&) = delete;
  ~MenuServices();

  MenuTree& tree() { return tree_; }
  // A reference to node that owns nothing, or empty for a null node. owner is whose calls
  // come through it (items inserted through it are counted for that owner).
  ide::Ref<ide::TIMenuItemIntf> Lookup(MenuNode* node, OwnerTag owner);
  // The same from a handle (taken from the node's parent, without reading the node).
  ide::Ref<ide::TIMenuItemIntf> Lookup(NodeHandle handle, OwnerTag owner);
  // The owning reference for a newly inserted node: the node itself.
  ide::Ref<ide::TIMenuItemIntf> Owning(MenuNode* node);

  const MenuCounters& counters() const { return counters_; }
  MenuCounters& counters() { return counters_; }
  // References handed out and not yet ended.
  std::size_t LiveReferences() const {
    return static_cast<std::size_t>(counters_.referencesMade - counters_.referencesEnded);
  }
  std::size_t AllocatedBytes() const;

 private:
  friend class MenuItemRef;
  friend struct MenuNode;
  MenuItemRef* Acquire();
  void Recycle(MenuItemRef* ref);

  static constexpr std::size_t kChunk = 512;
  MenuTree& tree_;
  std::vector<std::unique_ptr<MenuItemRef[]>> chunks_;
  std::size_t chunkUsed_ = kChunk;
  std::vector<MenuItemRef*> free_;
  MenuCounters counters_;
};

// The main menu as an add-in sees it; one per tool-services object, which owns it. Its
// references are counted but ending the last one frees nothing: an add-in that forgets one
// leaks nothing.
class MainMenuImpl final : public ide::TIMainMenuIntf {
 public:
  // withoutMenuBar: GetMenuItems gives nothing (a test aid).
  MainMenuImpl(MenuServices& services, OwnerTag owner, bool withoutMenuBar)
      : services_(services), owner_(owner), withoutMenuBar_(withoutMenuBar) {}
  ~MainMenuImpl() override = default;

  int AddRef() override { return ++count_; }
  int Release() override { return count_ > 0 ? --count_ : 0; }

  ide::Ref<ide::TIMenuItemIntf> GetMenuItems() override;
  ide::Ref<ide::TIMenuItemIntf> FindMenuItem(const std::string& name) override;

 private:
  MenuServices& services_;
  OwnerTag owner_;
  bool withoutMenuBar_;
  int count_ = 0;
};

}  // namespace qzhost
