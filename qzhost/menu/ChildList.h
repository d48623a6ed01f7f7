// ChildList: the ordered children of one menu item (MenuNode::children), in a B+ tree counted
// by items; private to the menu part, whose MenuTree makes one for each item with children.
// Owns its tree's nodes; the items it holds are borrowed from the MenuTree. The list keeps each
// item's MenuNode::block pointing at the leaf that holds it.
//
// Finding the child at a position, inserting and removing touch one leaf of at most 128 items
// and the nodes above it (about log base 16 of the count), and a split moves half a node, so a
// million inserts at random positions stay n log n. A removal only notes the item's leaf; the
// leaves noted are compacted by the next call that reads or changes the order, so releasing a
// whole menu child by child, as an add-in does, never visits the leaves at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "qzhost/menu/MenuTree.h"

namespace qzhost {

// A node of a ChildList's tree: a leaf (ChildBlock) holds items, an inner node (ChildInner)
// holds nodes with the number of items below each.
struct ChildInner;
struct ChildTreeNode {
  ChildInner* parent = nullptr;
  int slot = 0;   // the node's place among its parent's children
  int size = 0;   // items of a leaf, children of an inner node
  int count = 0;  // items below
  bool leaf = true;
  bool overLeaves = false;    // of an inner node: its children are leaves (every leaf is as deep)
  std::uint32_t flushed = 0;  // of a leaf: the last ChildList::Flush that compacted it
};

// A leaf: its items and their generations in the same allocation, after the header. A list
// that is one leaf starts with room for a few items and grows its leaf as it fills, up to
// kCapacity; every leaf of a list of more than one leaf has room for kCapacity, so a small
// submenu (a folder's) costs about what its items need.
struct ChildBlock : ChildTreeNode {
  static constexpr int kCapacity = 128;
  static constexpr int kFirstCapacity = 8;
  int capacity = 0;
  MenuNode** items = nullptr;
  // Each item's generation beside it, so that a handle to a child is made from the leaf alone,
  // without a visit to the child (a cache miss per lookup in a large submenu).
  std::uint32_t* generations = nullptr;

  // Bytes of a leaf with room for capacity items.
  static constexpr std::size_t Bytes(int capacity) {
    return sizeof(ChildBlock) +
           static_cast<std::size_t>(capacity) * (sizeof(MenuNode*) + sizeof(std::uint32_t));
  }
};

struct ChildInner : ChildTreeNode {
  static constexpr int kCapacity = 32;
  ChildTreeNode* children[kCapacity];
  int counts[kCapacity];
};

class ChildList {
 public:
  ChildList();
  ChildList(const ChildList&) = delete;
  ChildList& operator=(const ChildList&) = delete;
  ~ChildList();

  int Count() const { return root_ != nullptr ? root_->count - removed_ : 0; }
  // The child at index, or null when out of range.
  MenuNode* At(int index) const;
  // A handle to the child at index, or an empty one when out of range.
  NodeHandle HandleAt(int index) const;
  // Inserts node at index (0 <= index <= Count()); sets node->block.
  void Insert(int index, MenuNode* node);
  // Takes node (a child of this list, about to be forgotten by the MenuTree, which changes its
  // generation) out of it.
  void Erase(MenuNode* node);
  int IndexOf(const MenuNode* node) const;

  // Calls f with each child, in order.
  template <class F>
  void ForEach(F&& f) const {
    Flush();
    if (root_ != nullptr) Visit(root_, f);
  }
  std::size_t AllocatedBytes() const;

 private:
  template <class F>
  static void Visit(const ChildTreeNode* node, F& f) {
    if (node->leaf) {
      const auto* block = static_cast<const ChildBlock*>(node);
      for (int i = 0; i < block->size; ++i) f(block->items[i]);
      return;
    }
    const auto* inner = static_cast<const ChildInner*>(node);
    for (int i = 0; i < inner->size; ++i) Visit(inner->children[i], f);
  }
  static void Destroy(ChildTreeNode* node);
  // Takes the removed items out of their leaves: an item whose generation is no longer the one
  // its leaf keeps has been forgotten.
  void Flush() const;
  // The leaf holding index (0 <= index < Count()) and the index of its first item.
  std::pair<ChildBlock*, int> Locate(int index) const;
  // Whether block is a leaf of this list.
  bool Holds(const ChildBlock* block) const;
  // Splits the full node in two and puts the new right half after it in its parent, which
  // may split in turn; returns the right half.
  ChildTreeNode* Split(ChildTreeNode* node);
  // Adds delta to the counts from node up to the root.
  static void AddToCounts(ChildTreeNode* node, int delta);
  // Takes an emptied node out of its parent, and the parent too when that empties.
  void Unlink(ChildTreeNode* node) const;
  // Nodes come from the heap, where a large list's leaves take the pages its folder's listing
  // has given back (os::KeepFreedHeapMemory) rather than fault in fresh ones.
  ChildInner* NewInner();
  ChildBlock* NewBlock(int capacity);
  // Moves the root leaf into a leaf with room for twice its items.
  ChildBlock* GrowRoot(ChildBlock* block);
  static void FreeNode(ChildTreeNode* node);

  mutable ChildTreeNode* root_ = nullptr;
  // The leaves of the items removed since the last Flush (a leaf once per removal), and how
  // many items those were.
  mutable std::vector<ChildBlock*> removedFrom_;
  mutable int removed_ = 0;
  mutable std::uint32_t flushes_ = 0;
  // The last lookup's leaf and the index of its first item; reset by every change but the
  // insertion that follows a lookup of the same position.
  mutable ChildBlock* hintBlock_ = nullptr;
  mutable int hintStart_ = 0;
};

}  // namespace qzhost
