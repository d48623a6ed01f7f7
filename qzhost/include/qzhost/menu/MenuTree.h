// MenuTree: the IDE's main menu as data. It owns every menu item (MenuNode) and, through each
// item, the list of its children (ChildList, private to the menu part); click handlers stored in
// items are borrowed code of whichever module inserted them.
//
// Items live in a pool that is only returned to the system when the tree is destroyed, so a
// MenuNode pointer never dangles while the tree exists: a removed node is marked dead and its
// generation is bumped, and NodeHandle compares the generation to tell a live item from a
// removed (or reused) one.
//
// Cost model (the add-in builds menus of up to a million items one call at a time):
//   * children are kept in a B+ tree counted by items (ChildList): inserting or removing at
//     any position moves at most one leaf of 64 pointers and updates the counts above it, and
//     the child at a position is found in O(log n), or at once when the previous lookup was in
//     the same leaf (a scan from the top, or an insertion at the position just looked at);
//   * an item is its own owning reference; its three texts share one block of the tree's text
//     store (blocks of a few sizes carved from large chunks, with no allocation per item); a
//     hint that begins with the parent's hint (a file's path below its folder's) keeps only the
//     rest, and MenuTree::Hint puts the whole together again; short cuts and group indexes
//     other than 0, which few items have, are kept beside the nodes; so an item costs about 100
//     bytes plus its texts and its place in the parent's list;
//   * IndexOf costs one leaf plus O(log n), FindByName the whole tree, removing an item its
//     subtree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "ide/ToolIntf.h"

namespace qzhost {

// Who inserted an item: 0 for the host itself, otherwise the loaded add-in's number. Used to
// count and clear what an add-in left behind.
using OwnerTag = std::uint16_t;
inline constexpr OwnerTag kHostOwner = 0;

class MenuTree;
class MenuServices;

// An item's caption, component name and hint, in one block of the tree's text store (none when
// all three are empty): the lengths as base-128 numbers (one byte below 128), then the texts.
// A hint that is one character, the caption (letters in either case) and a rest, as a file's
// path below its folder's is, keeps only its first character, a bit per caption character and
// the rest. The block belongs to the tree; the item only points at it.
class ItemTexts {
 public:
  std::string_view caption() const;
  std::string_view name() const;
  // The hint as kept (what follows the parent's hint where MenuNode::hintFromParent).
  std::string hint() const;
  void AppendHint(std::string& out) const;
  std::size_t HintLength() const;
  bool HintIs(std::string_view text) const;
  // Bytes of the block.
  std::size_t AllocatedBytes() const;

 private:
  friend class MenuTree;
  const char* data_ = nullptr;
};

// The list of an item's children and its leaves, defined in the menu part's own ChildList.h and
// only pointed at here; ChildListDeleter deletes a list where its type is complete.
class ChildList;
struct ChildBlock;
struct ChildListDeleter {
  void operator()(ChildList* list) const;
};

// One menu item. It is also the item's owning reference: InsertItem hands out the item itself
// (MenuServices.cpp implements the interface), so an item costs no reference object of its own;
// ending the last owning reference removes the item, and the node is reused only once it is
// removed and no owning reference to it is left. Lookups hand out MenuItemRefs.
struct MenuNode final : ide::TIMenuItemIntf {
  MenuNode() = default;
  ~MenuNode() override = default;

  int AddRef() override;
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

  // (The fields are ordered so that they fill the room after the interface's own.)
  std::uint32_t generation = 0;
  OwnerTag owner = kHostOwner;
  bool alive : 1 = false;
  bool hintFromParent : 1 = false;  // texts.hint() is what follows the parent's whole hint
  bool hasExtras : 1 = false;       // a short cut or a group index other than 0 (kept by MenuTree)
  std::uint32_t ownedRefs = 0;      // owning references held to this node
  int context = 0;
  ide::TIMenuFlags flags = 0;
  ItemTexts texts;
  ide::TIMenuClickEvent onClick;
  MenuNode* parent = nullptr;
  std::unique_ptr<ChildList, ChildListDeleter> children;  // null until the first child arrives
  ChildBlock* block = nullptr;  // the block of the parent's ChildList holding this node

  bool IsSeparator() const { return texts.caption() == "-"; }
  bool Enabled() const { return (flags & ide::mfEnabled) != 0; }
  bool Visible() const { return (flags & ide::mfVisible) != 0; }

 private:
  // The node while it is in the menu, or null.
  MenuNode* Live() { return alive ? this : nullptr; }
};

// A node as it was when the handle was taken; stale once the node is removed.
struct NodeHandle {
  MenuNode* node = nullptr;
  std::uint32_t generation = 0;

  static NodeHandle Of(MenuNode* n) { return {n, n != nullptr ? n->generation : 0u}; }
  // The node, or null when it has been removed since.
  MenuNode* get() const {
    return node != nullptr && node->alive && node->generation == generation ? node : nullptr;
  }
};

// Told about every change of a tree's items, on the thread that makes it; a front end uses it
// to keep a native menu in step. Node references are valid only during the call.
class MenuObserver {
 public:
  virtual ~MenuObserver() = default;
  // node is in place: IndexOf(node) is its position among its parent's children.
  virtual void Inserted(const MenuNode& node) = 0;
  // node and everything below it are about to go; they are all still in place.
  virtual void Removing(const MenuNode& node) = 0;
  // node's caption or flags changed.
  virtual void Changed(const MenuNode& node) = 0;
  // The tree is being destroyed (without removals): forget it.
  virtual void TreeGone() {}
};

// A callable taking each MenuNode* of a walk, borrowed for the walk's duration and called
// through one function pointer, so that the walks stay inside the menu part.
class ItemVisitor {
 public:
  // Any callable but another visitor, which is copied instead.
  template <class F, class = std::enable_if_t<!std::is_same_v<std::remove_cvref_t<F>, ItemVisitor>>>
  ItemVisitor(F&& f)  // implicit: a walk takes a lambda in place
      : callable_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
        call_([](void* callable, MenuNode* node) {
          (*static_cast<std::remove_reference_t<F>*>(callable))(node);
        }) {}

  void operator()(MenuNode* node) const { call_(callable_, node); }

 private:
  void* callable_;
  void (*call_)(void* callable, MenuNode* node);
};

// What InsertItem asks for.
struct NewItem {
  std::string_view caption;
  std::string_view name;
  std::string_view hint;
  int shortCut = 0;
  int context = 0;
  int groupIndex = 0;
  ide::TIMenuFlags flags = 0;
  ide::TIMenuClickEvent onClick;
  OwnerTag owner = kHostOwner;
};

class MenuTree {
 public:
  MenuTree();
  MenuTree(const MenuTree&) = delete;
  MenuTree& operator=(const MenuTree&) = delete;
  ~MenuTree();

  // The menu bar: the item whose children are the top-level menus. Never removed.
  MenuNode* Bar() const { return bar_; }

  // Inserts a child of parent: index -1 (or any negative index) and an index beyond the
  // count append; otherwise the new item takes that position. parent must be live.
  MenuNode* Insert(MenuNode* parent, int index, NewItem item);
  // Removes node and everything below it. The click handlers of the removed items are
  // destroyed only after the whole subtree is detached, so a handler's destructor that calls
  // back into the menu sees a consistent tree. Removing the bar does nothing.
  void Remove(MenuNode* node);

  // The item's whole hint.
  static std::string Hint(const MenuNode* node);
  // Sets the item's hint; the hints of its children stay what they were.
  void SetHint(MenuNode* node, std::string_view hint);
  void SetCaption(MenuNode* node, std::string_view caption);
  // The short cut and group index (0 unless set).
  int ShortCut(const MenuNode* node) const;
  int GroupIndex(const MenuNode* node) const;
  void SetShortCut(MenuNode* node, int shortCut);
  void SetGroupIndex(MenuNode* node, int groupIndex);

  // The services that hand out references to this tree's items (MenuServices sets itself).
  MenuServices* services() const { return services_; }
  void SetServices(MenuServices* services) { services_ = services; }
  // Takes a removed node whose last owning reference ended back for reuse.
  void Reclaim(MenuNode* node);
  // The tree that holds node.
  static MenuTree& Of(const MenuNode* node);

  static int ChildCount(const MenuNode* node);
  static MenuNode* Child(const MenuNode* node, int index);
  // A handle to that child, made without reading the child itself.
  static NodeHandle ChildHandle(const MenuNode* node, int index);
  // Position within the parent; -1 for the bar.
  static int IndexOf(const MenuNode* node);
  // The first item, in depth-first menu order, whose component name equals name (without
  // regard to ASCII case). An empty name finds nothing.
  MenuNode* FindByName(std::string_view name) const;
  // The first child of parent whose caption is exactly caption, or null.
  static MenuNode* FindChildByCaption(const MenuNode* parent, std::string_view caption);

  // The one observer of the tree (borrowed; null for none). It must outlive the tree or be
  // taken off first.
  void SetObserver(MenuObserver* observer) { observer_ = observer; }
  // Tells the observer that node's caption or flags changed.
  void NotifyChanged(const MenuNode* node) const {
    if (observer_ != nullptr && node != nullptr && node != bar_) observer_->Changed(*node);
  }

  // Calls visit with every live item below the bar, depth-first.
  void ForEachItem(ItemVisitor visit) const;

  // Items below the bar.
  std::size_t ItemCount() const { return liveItems_; }
  // Items below the bar that owner inserted.
  std::size_t CountOwnedBy(OwnerTag owner) const;
  // Items below the bar inserted by anyone but the host.
  std::size_t CountAddInItems() const { return liveItems_ - CountOwnedBy(kHostOwner); }
  // Removes every item inserted by anyone but the host (with whatever is below it); returns
  // how many items went.
  std::size_t RemoveAddInItems();
  // Bytes the tree holds: node pool, child lists, texts and what is kept beside the nodes (not
  // the click handlers' own allocations, which are the inserting module's).
  std::size_t AllocatedBytes() const;

 private:
  MenuNode* Allocate();
  // The two halves of removing one item: marking it removed (stale handles, counts), then
  // letting go of what it held (its child list, texts and click handler).
  void Forget(MenuNode* node);
  void Release(MenuNode* node);
  // Gives node the texts: a block of the store, the one it had going back.
  void AssignTexts(MenuNode* node, std::string_view caption, std::string_view name,
                   std::string_view hint);
  // A removed node is reused once no owning reference to it is left.
  void FreeNode(MenuNode* node);

  // Blocks for the items' texts: one free list per size (a multiple of kTextGrain bytes up to
  // kTextLargest), the blocks carved from chunks that grow up to kTextChunk bytes and are given
  // back with the tree; a larger block comes from the heap on its own.
  class TextStore {
   public:
    TextStore() = default;
    TextStore(const TextStore&) = delete;
    TextStore& operator=(const TextStore&) = delete;
    ~TextStore();
    char* Allocate(std::size_t bytes);
    void Free(char* block, std::size_t bytes);
    std::size_t AllocatedBytes() const { return chunkBytes_ + largeBytes_; }

   private:
    static constexpr std::size_t kTextGrain = 4;
    static constexpr std::size_t kTextLargest = 256;
    static constexpr std::size_t kTextChunk = 64 * 1024;
    static constexpr std::size_t kClasses = kTextLargest / kTextGrain;
    struct Class {
      char* free = nullptr;   // linked through the first bytes of each free block
      char* next = nullptr;   // the unused rest of the last chunk
      std::size_t left = 0;   // blocks left there
      std::size_t chunk = 0;  // bytes of the last chunk
    };
    Class classes_[kClasses];
    std::vector<std::unique_ptr<char[]>> chunks_;
    std::size_t chunkBytes_ = 0;
    std::size_t largeBytes_ = 0;
  };
  struct Extras {
    int shortCut = 0;
    int groupIndex = 0;
  };

  // Chunks of kNodeChunkBytes, aligned to their size, each naming its tree in its first bytes
  // and holding kPoolChunk nodes after them: a node finds its tree (and so the services its
  // interface calls go to) from its own address. All come from the heap, where a large menu's
  // chunks take the pages its folder's listing has given back (os::KeepFreedHeapMemory) rather
  // than fault in fresh ones.
  struct NodeChunk {
    MenuTree* tree;
  };
  static constexpr std::size_t kNodeChunkBytes = std::size_t{64} << 10;
  static constexpr std::size_t kNodeChunkHeader = 64;
  static constexpr std::size_t kPoolChunk = (kNodeChunkBytes - kNodeChunkHeader) / sizeof(MenuNode);
  static MenuNode* NodesOf(NodeChunk* chunk) {
    return reinterpret_cast<MenuNode*>(reinterpret_cast<char*>(chunk) + kNodeChunkHeader);
  }
  std::vector<NodeChunk*> pool_;
  std::size_t poolUsed_ = kPoolChunk;  // nodes handed out of the last chunk
  std::vector<MenuNode*> free_;
  TextStore texts_;
  // The whole hint of the last parent an item was inserted below, while that node lives and no
  // hint has been set since.
  const MenuNode* hintOf_ = nullptr;
  std::uint32_t hintGeneration_ = 0;
  std::string hint_;
  std::unordered_map<const MenuNode*, Extras> extras_;
  MenuServices* services_ = nullptr;
  std::vector<std::size_t> ownerCounts_;
  std::size_t liveItems_ = 0;
  MenuNode* bar_ = nullptr;
  MenuObserver* observer_ = nullptr;
};

}  // namespace qzhost
