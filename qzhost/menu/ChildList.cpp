#include "ChildList.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace qzhost {

void ChildListDeleter::operator()(ChildList* list) const { delete list; }

ChildList::ChildList() = default;

ChildList::~ChildList() {
  if (root_ != nullptr) Destroy(root_);
}

void ChildList::Destroy(ChildTreeNode* node) {
  if (!node->leaf) {
    auto* inner = static_cast<ChildInner*>(node);
    for (int i = 0; i < inner->size; ++i) Destroy(inner->children[i]);
  }
  FreeNode(node);
}

ChildInner* ChildList::NewInner() {
  auto* node = new ChildInner;
  node->leaf = false;
  return node;
}

ChildBlock* ChildList::NewBlock(int capacity) {
  static_assert(std::is_trivially_destructible_v<ChildBlock>, "a leaf is freed as raw memory");
  auto* block = new (::operator new(ChildBlock::Bytes(capacity))) ChildBlock;
  block->capacity = capacity;
  block->items = reinterpret_cast<MenuNode**>(block + 1);
  block->generations = reinterpret_cast<std::uint32_t*>(block->items + capacity);
  return block;
}

void ChildList::FreeNode(ChildTreeNode* node) {
  if (node->leaf) {
    static_cast<ChildBlock*>(node)->~ChildBlock();
    ::operator delete(node);
  } else {
    delete static_cast<ChildInner*>(node);
  }
}

ChildBlock* ChildList::GrowRoot(ChildBlock* block) {
  ChildBlock* grown = NewBlock(std::min(2 * block->capacity, ChildBlock::kCapacity));
  std::copy(block->items, block->items + block->size, grown->items);
  std::copy(block->generations, block->generations + block->size, grown->generations);
  for (int i = 0; i < block->size; ++i) grown->items[i]->block = grown;
  grown->size = block->size;
  grown->count = block->count;
  grown->flushed = block->flushed;
  root_ = grown;
  hintBlock_ = nullptr;
  FreeNode(block);
  return grown;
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
// different lines, which would otherwise be fetched one after the other. Its parent says which
// kind it is (a leaf below the root has room for kCapacity items), so that the lines after a
// small inner node, another node's, stay where they are.
void PrefetchNode(const ChildTreeNode* node, bool leaf) {
  const char* bytes = reinterpret_cast<const char*>(node);
  constexpr std::size_t kLine = 64;
  const std::size_t size = leaf ? ChildBlock::Bytes(ChildBlock::kCapacity) : sizeof(ChildInner);
  for (std::size_t offset = 0; offset < size; offset += kLine) __builtin_prefetch(bytes + offset);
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
    // The children passed over are those whose items all lie before index, counted from
    // running sums; no step waits for the previous step's choice.
    const int within = index - start;
    int i = 0;
    int sum = 0;
    int passed = 0;
    for (int k = 0; k < inner->size - 1; ++k) {
      sum += inner->counts[k];
      const bool before = sum <= within;
      i += before ? 1 : 0;
      passed += before ? inner->counts[k] : 0;
    }
    start += passed;
    node = inner->children[i];
    PrefetchNode(node, inner->overLeaves);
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
    auto* top = NewInner();
    top->overLeaves = node->leaf;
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
    auto* to = NewBlock(ChildBlock::kCapacity);
    std::copy(from->items + keep, from->items + from->size, to->items);
    std::copy(from->generations + keep, from->generations + from->size, to->generations);
    for (int i = 0; i < move; ++i) to->items[i]->block = to;
    to->count = move;
    right = to;
  } else {
    auto* from = static_cast<ChildInner*>(node);
    auto* to = NewInner();
    to->overLeaves = from->overLeaves;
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
  if (root_ == nullptr) root_ = NewBlock(ChildBlock::kFirstCapacity);
  index = std::clamp(index, 0, Count());
  // An insertion at the position just looked at (the add-in's usual way) finds its leaf at once.
  auto [block, start] = Locate(index);
  hintBlock_ = nullptr;
  int offset = index - start;
  if (block->size == block->capacity && block->capacity < ChildBlock::kCapacity)
    block = GrowRoot(block);  // only the root leaf of a list of one leaf is smaller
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
  // Noted only: the leaf is compacted when the order is next needed (Flush). The leaf itself is
  // not touched: releasing a large menu would otherwise miss the cache once per item.
  removedFrom_.push_back(block);
  ++removed_;
  node->block = nullptr;
}

int ChildList::IndexOf(const MenuNode* node) const {
  Flush();
  const ChildBlock* block = node->block;
  if (block == nullptr || !Holds(block)) return -1;
  MenuNode* const* const begin = block->items;
  MenuNode* const* const end = begin + block->size;
  MenuNode* const* const it = std::find(begin, end, node);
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
      bytes += ChildBlock::Bytes(static_cast<const ChildBlock*>(node)->capacity);
      return;
    }
    bytes += sizeof(ChildInner);
    const auto* inner = static_cast<const ChildInner*>(node);
    for (int i = 0; i < inner->size; ++i) self(self, inner->children[i]);
  };
  if (root_ != nullptr) add(add, root_);
  return bytes;
}

}  // namespace qzhost
