#include "qzhost/menu/MenuTree.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <tuple>
#include <type_traits>
#include <utility>

#include "classlib/SysUtils.h"
#include "os/LargePages.h"

namespace qzhost {

// --- ItemTexts --------------------------------------------------------------------------------

namespace {
bool EqualNoCase(std::string_view a, std::string_view b) {
  return classlib::CompareText(a, b) == 0;
}
}  // namespace

ItemTexts::ItemTexts(std::string_view caption, std::string_view name, std::string_view hint) {
  const std::string_view parts[kParts] = {caption, name, hint};
  std::size_t total = 0;
  for (std::string_view part : parts) total += part.size();
  if (total == 0) return;
  constexpr std::size_t kHeader = kParts * sizeof(std::uint32_t);
  data_ = std::make_unique_for_overwrite<char[]>(kHeader + total);
  char* p = data_.get() + kHeader;
  for (std::size_t i = 0; i < kParts; ++i) {
    const auto length = static_cast<std::uint32_t>(parts[i].size());
    std::memcpy(data_.get() + i * sizeof(std::uint32_t), &length, sizeof length);
    if (length != 0) std::memcpy(p, parts[i].data(), length);
    p += length;
  }
}

std::uint32_t ItemTexts::Length(std::size_t which) const {
  std::uint32_t length = 0;
  std::memcpy(&length, data_.get() + which * sizeof(std::uint32_t), sizeof length);
  return length;
}

std::string_view ItemTexts::Part(std::size_t which) const {
  if (!data_) return {};
  std::size_t offset = kParts * sizeof(std::uint32_t);
  for (std::size_t i = 0; i < which; ++i) offset += Length(i);
  return {data_.get() + offset, Length(which)};
}

std::size_t ItemTexts::AllocatedBytes() const {
  if (!data_) return 0;
  return kParts * sizeof(std::uint32_t) + Length(0) + Length(1) + Length(2);
}

// --- ChildList --------------------------------------------------------------------------------

struct ChildList::LargeNodes {
  os::LargeArena arena;
  // Freed nodes of each kind, linked through their parent pointers.
  ChildTreeNode* freeLeaves = nullptr;
  ChildTreeNode* freeInners = nullptr;
};

ChildList::~ChildList() {
  if (root_ != nullptr) Destroy(root_);
}

void ChildList::Destroy(ChildTreeNode* node) {
  // Large nodes go with the list's regions, all at once.
  if (node->leaf) {
    if (!node->large) delete static_cast<ChildBlock*>(node);
    return;
  }
  auto* inner = static_cast<ChildInner*>(node);
  for (int i = 0; i < inner->size; ++i) Destroy(inner->children[i]);
  if (!inner->large) delete inner;
}

template <class T>
T* ChildList::NewNode() {
  static_assert(std::is_trivially_destructible_v<T>, "large nodes are never destroyed");
  if (nodesMade_ < kHeapNodes) {
    ++nodesMade_;
    return new T;
  }
  if (large_ == nullptr) large_ = std::make_unique<LargeNodes>();
  ChildTreeNode*& free = std::is_same_v<T, ChildBlock> ? large_->freeLeaves : large_->freeInners;
  void* memory = free;
  if (free != nullptr)
    free = free->parent;
  else
    memory = large_->arena.Allocate(sizeof(T), alignof(T));
  T* node = new (memory) T;
  node->large = true;
  return node;
}

void ChildList::FreeNode(ChildTreeNode* node) const {
  if (!node->large) {
    if (node->leaf)
      delete static_cast<ChildBlock*>(node);
    else
      delete static_cast<ChildInner*>(node);
    return;
  }
  ChildTreeNode*& free = node->leaf ? large_->freeLeaves : large_->freeInners;
  // The free list borrows the parent pointer of a node no longer in the tree.
  node->parent = reinterpret_cast<ChildInner*>(free);
  free = node;
}

void ChildList::Flush() const {
  if (removedFrom_.empty()) return;
  hintBlock_ = nullptr;
  const std::uint32_t flush = ++flushes_;
  // Compact each leaf once; unlink the emptied ones only afterwards, so that no leaf noted
  // twice is gone when it comes up again.
  std::vector<ChildBlock*> emptied;
  for (ChildBlock* block : removedFrom_) {
    if (block->flushed == flush) continue;
    block->flushed = flush;
    int kept = 0;
    for (int i = 0; i < block->size; ++i) {
      if (block->items[i]->generation != block->generations[i]) continue;
      block->items[kept] = block->items[i];
      block->generations[kept] = block->generations[i];
      ++kept;
    }
    const int gone = block->size - kept;
    block->size = kept;
    if (gone > 0) AddToCounts(block, -gone);
    if (kept == 0) emptied.push_back(block);
  }
  removedFrom_.clear();
  if (removedFrom_.capacity() > 4096) removedFrom_.shrink_to_fit();
  removed_ = 0;
  for (ChildBlock* block : emptied) Unlink(block);
}

namespace {

// Asks for every cache line of a child list node at once: in a large list the node is rarely in
// the cache, and its header, the item sought and the rest that an insertion moves lie on
// different lines, which would otherwise be fetched one after the other.
void PrefetchNode(const ChildTreeNode* node) {
  const char* bytes = reinterpret_cast<const char*>(node);
  constexpr std::size_t kLine = 64;
  constexpr std::size_t kBytes = std::max(sizeof(ChildBlock), sizeof(ChildInner));
  for (std::size_t offset = 0; offset < kBytes; offset += kLine) __builtin_prefetch(bytes + offset);
}

}  // namespace

std::pair<ChildBlock*, int> ChildList::Locate(int index) const {
  Flush();
  if (hintBlock_ != nullptr && index >= hintStart_ && index < hintStart_ + hintBlock_->size)
    return {hintBlock_, hintStart_};
  const ChildTreeNode* node = root_;
  int start = 0;
  while (!node->leaf) {
    const auto* inner = static_cast<const ChildInner*>(node);
    // An index past the end (an insertion there) goes to the last child. One pass without
    // branches on the counts: a lookup at a random position would mispredict the loop's end.
    int i = 0;
    for (int k = 0; k < inner->size - 1; ++k) {
      const bool next = i == k && index - start >= inner->counts[k];
      start += next ? inner->counts[k] : 0;
      i += next ? 1 : 0;
    }
    node = inner->children[i];
    PrefetchNode(node);
  }
  hintBlock_ = const_cast<ChildBlock*>(static_cast<const ChildBlock*>(node));
  hintStart_ = start;
  return {hintBlock_, start};
}

bool ChildList::Holds(const ChildBlock* block) const {
  const ChildTreeNode* top = block;
  while (top->parent != nullptr) top = top->parent;
  return top == root_;
}

void ChildList::AddToCounts(ChildTreeNode* node, int delta) {
  node->count += delta;
  for (ChildTreeNode* n = node; n->parent != nullptr; n = n->parent) {
    n->parent->counts[n->slot] += delta;
    n->parent->count += delta;
  }
}

ChildTreeNode* ChildList::Split(ChildTreeNode* node) {
  // Room in the parent first; splitting the parent may move node into its right half.
  if (node->parent == nullptr) {
    auto* top = NewNode<ChildInner>();
    top->leaf = false;
    top->children[0] = node;
    top->counts[0] = node->count;
    top->size = 1;
    top->count = node->count;
    node->parent = top;
    node->slot = 0;
    root_ = top;
  } else if (node->parent->size == ChildInner::kCapacity) {
    Split(node->parent);
  }
  const int keep = node->size / 2;
  const int move = node->size - keep;
  ChildTreeNode* right = nullptr;
  if (node->leaf) {
    auto* from = static_cast<ChildBlock*>(node);
    auto* to = NewNode<ChildBlock>();
    std::copy(from->items + keep, from->items + from->size, to->items);
    std::copy(from->generations + keep, from->generations + from->size, to->generations);
    for (int i = 0; i < move; ++i) to->items[i]->block = to;
    to->count = move;
    right = to;
  } else {
    auto* from = static_cast<ChildInner*>(node);
    auto* to = NewNode<ChildInner>();
    to->leaf = false;
    for (int i = 0; i < move; ++i) {
      to->children[i] = from->children[keep + i];
      to->counts[i] = from->counts[keep + i];
      to->children[i]->parent = to;
      to->children[i]->slot = i;
      to->count += to->counts[i];
    }
    right = to;
  }
  right->size = move;
  node->size = keep;
  node->count -= right->count;

  ChildInner* parent = node->parent;
  const int at = node->slot + 1;
  for (int i = parent->size; i > at; --i) {
    parent->children[i] = parent->children[i - 1];
    parent->counts[i] = parent->counts[i - 1];
    parent->children[i]->slot = i;
  }
  parent->children[at] = right;
  parent->counts[at] = right->count;
  parent->counts[node->slot] = node->count;
  ++parent->size;
  right->parent = parent;
  right->slot = at;
  return right;
}

void ChildList::Unlink(ChildTreeNode* node) const {
  if (root_ == nullptr) return;  // an earlier unlink of this flush took the last node
  while (node != root_ && node->size == 0) {
    ChildInner* parent = node->parent;
    for (int i = node->slot; i + 1 < parent->size; ++i) {
      parent->children[i] = parent->children[i + 1];
      parent->counts[i] = parent->counts[i + 1];
      parent->children[i]->slot = i;
    }
    --parent->size;
    FreeNode(node);
    node = parent;
  }
  // A root with a single child hands the tree to that child.
  while (!root_->leaf && root_->size == 1) {
    auto* old = static_cast<ChildInner*>(root_);
    root_ = old->children[0];
    root_->parent = nullptr;
    root_->slot = 0;
    FreeNode(old);
  }
  if (root_->size == 0) {
    FreeNode(root_);
    root_ = nullptr;
  }
}

MenuNode* ChildList::At(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  const auto [block, start] = Locate(index);
  return block->items[index - start];
}

NodeHandle ChildList::HandleAt(int index) const {
  if (index < 0 || index >= Count()) return {};
  const auto [block, start] = Locate(index);
  return {block->items[index - start], block->generations[index - start]};
}

void ChildList::Insert(int index, MenuNode* node) {
  Flush();
  if (root_ == nullptr) root_ = NewNode<ChildBlock>();
  index = std::clamp(index, 0, Count());
  // An insertion at the position just looked at (the add-in's usual way) finds its leaf at once.
  auto [block, start] = Locate(index);
  hintBlock_ = nullptr;
  int offset = index - start;
  if (block->size == ChildBlock::kCapacity) {
    auto* right = static_cast<ChildBlock*>(Split(block));
    if (offset > block->size) {
      offset -= block->size;
      block = right;
    }
  }
  std::copy_backward(block->items + offset, block->items + block->size,
                     block->items + block->size + 1);
  std::copy_backward(block->generations + offset, block->generations + block->size,
                     block->generations + block->size + 1);
  block->items[offset] = node;
  block->generations[offset] = node->generation;
  ++block->size;
  node->block = block;
  AddToCounts(block, 1);
}

void ChildList::Erase(MenuNode* node) {
  ChildBlock* block = node->block;
  if (block == nullptr) return;
  // Noted only: the leaf is compacted when the order is next needed (Flush).
  removedFrom_.push_back(block);
  ++removed_;
  node->block = nullptr;
}

int ChildList::IndexOf(const MenuNode* node) const {
  Flush();
  const ChildBlock* block = node->block;
  if (block == nullptr || !Holds(block)) return -1;
  MenuNode* const* const end = block->items + block->size;
  MenuNode* const* const it = std::find(block->items, end, node);
  if (it == end) return -1;
  int index = static_cast<int>(it - block->items);
  for (const ChildTreeNode* n = block; n->parent != nullptr; n = n->parent) {
    for (int i = 0; i < n->slot; ++i) index += n->parent->counts[i];
  }
  return index;
}

std::size_t ChildList::AllocatedBytes() const {
  Flush();
  std::size_t bytes = sizeof(ChildList);
  auto add = [&](auto& self, const ChildTreeNode* node) -> void {
    if (node->leaf) {
      bytes += node->large ? 0 : sizeof(ChildBlock);
      return;
    }
    bytes += node->large ? 0 : sizeof(ChildInner);
    const auto* inner = static_cast<const ChildInner*>(node);
    for (int i = 0; i < inner->size; ++i) self(self, inner->children[i]);
  };
  if (root_ != nullptr) add(add, root_);
  if (large_ != nullptr) bytes += large_->arena.MappedBytes();
  return bytes;
}

// --- MenuTree ---------------------------------------------------------------------------------

MenuTree::MenuTree() : ownerCounts_(1, 0) {
  bar_ = Allocate();
  bar_->alive = true;
  bar_->flags = ide::mfEnabled | ide::mfVisible;
  bar_->texts = ItemTexts("", "MenuBar", "");
}

// Child lists are owned by their nodes, the nodes by the pool's chunks.
MenuTree::~MenuTree() {
  if (observer_ != nullptr) observer_->TreeGone();
}

void MenuTree::PoolChunkDeleter::operator()(MenuNode* nodes) const {
  if (!large) {
    delete[] nodes;
    return;
  }
  std::destroy_n(nodes, kPoolChunk);
}

MenuNode* MenuTree::Allocate() {
  if (!free_.empty()) {
    MenuNode* node = free_.back();
    free_.pop_back();
    return node;
  }
  if (poolUsed_ == kPoolChunk) {
    if (pool_.size() < kHeapChunks) {
      pool_.emplace_back(new MenuNode[kPoolChunk]());
    } else {
      void* memory = poolLarge_.Allocate(kPoolChunk * sizeof(MenuNode), alignof(MenuNode));
      MenuNode* nodes = static_cast<MenuNode*>(memory);
      std::uninitialized_value_construct_n(nodes, kPoolChunk);
      pool_.emplace_back(nodes, PoolChunkDeleter{true});
    }
    poolUsed_ = 0;
  }
  return &pool_.back()[poolUsed_++];
}

namespace {

// Whether the whole hint of node begins text; *length receives that hint's length.
bool HintBegins(const MenuNode* node, std::string_view text, std::size_t* length) {
  std::size_t before = 0;
  if (node->hintFromParent && !HintBegins(node->parent, text, &before)) return false;
  const std::string_view own = node->texts.hint();
  if (text.substr(before, own.size()) != own) return false;
  *length = before + own.size();
  return true;
}

}  // namespace

std::string MenuTree::Hint(const MenuNode* node) {
  if (!node->hintFromParent) return std::string(node->texts.hint());
  std::string hint = Hint(node->parent);
  hint += node->texts.hint();
  return hint;
}

void MenuTree::SetHint(MenuNode* node, std::string_view hint) {
  // Children that keep only the rest of their hint keep their whole hint from now on.
  if (node->children != nullptr) {
    node->children->ForEach([](MenuNode* child) {
      if (!child->hintFromParent) return;
      child->texts.SetHint(Hint(child));
      child->hintFromParent = false;
    });
  }
  node->texts.SetHint(hint);
  node->hintFromParent = false;
}

MenuNode* MenuTree::Insert(MenuNode* parent, int index, NewItem item) {
  MenuNode* node = Allocate();
  // Below the bar, a hint that begins with the parent's whole hint keeps only the rest.
  std::size_t parentHint = 0;
  node->hintFromParent =
      parent != bar_ && HintBegins(parent, item.hint, &parentHint) && parentHint > 0;
  node->texts = ItemTexts(item.caption, item.name,
                          node->hintFromParent ? item.hint.substr(parentHint) : item.hint);
  node->onClick = std::move(item.onClick);
  node->parent = parent;
  node->shortCut = item.shortCut;
  node->context = item.context;
  node->groupIndex = item.groupIndex;
  node->flags = item.flags;
  node->owner = item.owner;
  node->alive = true;
  if (parent->children == nullptr) parent->children = std::make_unique<ChildList>();
  ChildList& list = *parent->children;
  list.Insert(index < 0 || index > list.Count() ? list.Count() : index, node);
  if (item.owner >= ownerCounts_.size()) ownerCounts_.resize(item.owner + 1u, 0);
  ++ownerCounts_[item.owner];
  ++liveItems_;
  if (observer_ != nullptr) observer_->Inserted(*node);
  return node;
}

void MenuTree::Remove(MenuNode* node) {
  if (node == nullptr || !node->alive || node == bar_) return;
  if (observer_ != nullptr) observer_->Removing(*node);
  if (node->parent != nullptr && node->parent->children != nullptr)
    node->parent->children->Erase(node);

  if (node->children == nullptr || node->children->Count() == 0) {
    // A leaf, the usual case (an add-in frees children before their parent): no list needed.
    Forget(node);
    Release(node);
    free_.push_back(node);
    return;
  }
  // Detach the whole subtree first, then let go of what the items held.
  std::vector<MenuNode*> removed{node};
  for (std::size_t i = 0; i < removed.size(); ++i) {
    MenuNode* n = removed[i];
    Forget(n);
    if (n->children != nullptr) n->children->ForEach([&](MenuNode* c) { removed.push_back(c); });
  }
  for (MenuNode* n : removed) Release(n);
  free_.insert(free_.end(), removed.begin(), removed.end());
}

void MenuTree::Forget(MenuNode* node) {
  node->alive = false;
  ++node->generation;
  --ownerCounts_[node->owner];
  --liveItems_;
}

void MenuTree::Release(MenuNode* node) {
  node->children.reset();
  node->texts = ItemTexts();
  node->hintFromParent = false;
  node->parent = nullptr;
  node->block = nullptr;
  ide::TIMenuClickEvent handler = std::move(node->onClick);
  node->onClick = nullptr;
}

int MenuTree::ChildCount(const MenuNode* node) {
  return node->children != nullptr ? node->children->Count() : 0;
}

MenuNode* MenuTree::Child(const MenuNode* node, int index) {
  return node->children != nullptr ? node->children->At(index) : nullptr;
}

NodeHandle MenuTree::ChildHandle(const MenuNode* node, int index) {
  return node->children != nullptr ? node->children->HandleAt(index) : NodeHandle{};
}

int MenuTree::IndexOf(const MenuNode* node) {
  if (node->parent == nullptr || node->parent->children == nullptr) return -1;
  return node->parent->children->IndexOf(node);
}

namespace {
void VisitBelow(const MenuNode* node, ItemVisitor visit) {
  if (node->children == nullptr) return;
  node->children->ForEach([&](MenuNode* child) {
    visit(child);
    VisitBelow(child, visit);
  });
}

const MenuNode* FindBelow(const MenuNode* node, std::string_view name) {
  if (node->children == nullptr) return nullptr;
  const int count = node->children->Count();
  for (int i = 0; i < count; ++i) {
    const MenuNode* child = node->children->At(i);
    if (EqualNoCase(child->texts.name(), name)) return child;
    if (const MenuNode* found = FindBelow(child, name)) return found;
  }
  return nullptr;
}
}  // namespace

void MenuTree::ForEachItem(ItemVisitor visit) const { VisitBelow(bar_, visit); }

MenuNode* MenuTree::FindByName(std::string_view name) const {
  if (name.empty()) return nullptr;
  return const_cast<MenuNode*>(FindBelow(bar_, name));
}

MenuNode* MenuTree::FindChildByCaption(const MenuNode* parent, std::string_view caption) {
  MenuNode* found = nullptr;
  if (parent->children == nullptr) return nullptr;
  const int count = parent->children->Count();
  for (int i = 0; i < count && found == nullptr; ++i) {
    MenuNode* child = parent->children->At(i);
    if (child->texts.caption() == caption) found = child;
  }
  return found;
}

std::size_t MenuTree::CountOwnedBy(OwnerTag owner) const {
  return owner < ownerCounts_.size() ? ownerCounts_[owner] : 0;
}

std::size_t MenuTree::RemoveAddInItems() {
  const std::size_t before = liveItems_;
  std::vector<NodeHandle> tops;
  // The topmost add-in items: removing them takes whatever lies below.
  auto collect = [&](auto& self, MenuNode* parent) -> void {
    if (parent->children == nullptr) return;
    parent->children->ForEach([&](MenuNode* child) {
      if (child->owner != kHostOwner)
        tops.push_back(NodeHandle::Of(child));
      else
        self(self, child);
    });
  };
  collect(collect, bar_);
  for (const NodeHandle& handle : tops) Remove(handle.get());
  return before - liveItems_;
}

std::size_t MenuTree::AllocatedBytes() const {
  std::size_t bytes = std::min(pool_.size(), kHeapChunks) * kPoolChunk * sizeof(MenuNode) +
                      poolLarge_.MappedBytes() + free_.capacity() * sizeof(MenuNode*);
  for (const auto& chunk : pool_) {
    for (std::size_t i = 0; i < kPoolChunk; ++i) {
      const MenuNode& node = chunk[i];
      bytes += node.texts.AllocatedBytes();
      if (node.children != nullptr) bytes += node.children->AllocatedBytes();
    }
  }
  return bytes;
}

}  // namespace qzhost
