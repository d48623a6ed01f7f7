#include "SubmenuOrder.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>
#include <stdexcept>

namespace qz {

namespace {

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The first 8 bytes of an upper-cased text as a big-endian integer, shorter texts padded with
// zero bytes: comparing two prefixes as integers compares those bytes as unsigned codes.
std::uint64_t PrefixOf(std::string_view upper) {
  std::uint64_t prefix = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    prefix <<= 8;
    if (i < upper.size()) prefix |= static_cast<unsigned char>(upper[i]);
  }
  return prefix;
}

// CompareText of two upper-cased texts: unsigned codes, the shorter of two where one begins
// the other being the smaller.
bool TextLess(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  if (common > 0) {
    const int order = std::memcmp(a.data(), b.data(), common);
    if (order != 0) return order < 0;
  }
  return a.size() < b.size();
}

}  // namespace

SubmenuOrder::Key SubmenuOrder::MakeKey(std::string_view caption) const {
  if (texts_.size() + caption.size() > UINT32_MAX)
    throw std::length_error("too much caption text for one submenu");
  Key key{0, static_cast<std::uint32_t>(texts_.size()), static_cast<std::uint32_t>(caption.size())};
  texts_.resize(texts_.size() + caption.size());
  char* out = texts_.data() + key.offset;
  for (char c : caption) *out++ = UpperAscii(c);
  key.prefix = PrefixOf(std::string_view(texts_).substr(key.offset));
  return key;
}

bool SubmenuOrder::Less(const Key& a, const Key& b, const std::string& texts) {
  if (a.prefix != b.prefix) return a.prefix < b.prefix;
  return TextLess(std::string_view(texts).substr(a.offset, a.length),
                  std::string_view(texts).substr(b.offset, b.length));
}

int SubmenuOrder::PositionFor(bool isDirectory, std::string_view caption) const {
  // The probe's text goes at the end of the buffer, after the kept texts, for the comparisons;
  // Insert keeps it when it records the same caption.
  texts_.resize(kept_);
  probe_ = MakeKey(caption);
  const int rank = (isDirectory ? directories_ : files_).UpperBound(probe_, texts_);
  return isDirectory ? rank : directories_.Count() + rank;
}

bool SubmenuOrder::IsProbe(std::string_view caption) const {
  if (texts_.size() != kept_ + caption.size() || probe_.offset != kept_ ||
      probe_.length != caption.size())
    return false;
  const char* text = texts_.data() + kept_;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (text[i] != UpperAscii(caption[i])) return false;
  }
  return true;
}

void SubmenuOrder::Insert(bool isDirectory, std::string_view caption, int position) {
  if (!IsProbe(caption)) {
    texts_.resize(kept_);
    probe_ = MakeKey(caption);
  }
  kept_ = texts_.size();
  if (isDirectory) {
    directories_.InsertAt(position, probe_);
  } else {
    files_.InsertAt(position - directories_.Count(), probe_);
  }
}

void SubmenuOrder::EraseDirectory(int position) { directories_.EraseAt(position); }

// --- Run --------------------------------------------------------------------------------------

template <int N>
template <int M>
void SubmenuOrder::Run::KeyArray<N>::MoveTo(int from, int end, KeyArray<M>& into, int to) const {
  if (from == end) return;
  const auto n = static_cast<std::size_t>(end - from);
  std::memmove(into.prefix + to, prefix + from, n * sizeof prefix[0]);
  std::memmove(into.offset + to, offset + from, n * sizeof offset[0]);
  std::memmove(into.length + to, length + from, n * sizeof length[0]);
}

template <int N>
int SubmenuOrder::Run::CountNotGreater(const KeyArray<N>& keys, int size, const Key& key,
                                       const std::string& texts) {
  // The keys whose prefix is not greater, counted in one pass: the reads do not wait on each
  // other as a binary search's do, which matters when the node is not in the cache. Then those
  // of an equal prefix whose whole text is greater are given back.
  int count = 0;
  for (int k = 0; k < size; ++k) count += keys.prefix[k] <= key.prefix ? 1 : 0;
  while (count > 0 && keys.prefix[count - 1] == key.prefix && Less(key, keys.Get(count - 1), texts))
    --count;
  return count;
}

int SubmenuOrder::Run::ChildAt(const Inner& inner, int& rank) {
  int child = 0;
  for (int k = 0; k < inner.size - 1; ++k) {
    const bool next = child == k && rank >= inner.counts[k];
    rank -= next ? inner.counts[k] : 0;
    child += next ? 1 : 0;
  }
  return child;
}

template <class T>
T* SubmenuOrder::Run::Pool<T>::New() {
  static_assert(std::is_trivially_destructible_v<T>, "the large chunks are never destroyed");
  if (used_ == chunkSize_) {
    inLarge_ = made_ * sizeof(T) >= kHeapBytes;
    if (inLarge_) {
      chunkSize_ = os::kLargeRegionBytes / sizeof(T);
      chunk_ = static_cast<T*>(large_.Allocate(chunkSize_ * sizeof(T), alignof(T)));
    } else {
      chunkSize_ = chunkSize_ == 0 ? 1 : std::min(chunkSize_ * 2, kMaxChunk);
      chunks_.push_back(std::make_unique_for_overwrite<T[]>(chunkSize_));
      chunk_ = chunks_.back().get();
    }
    used_ = 0;
  }
  ++made_;
  T* node = chunk_ + used_++;
  // A heap chunk's nodes were made with it; a large chunk is raw memory.
  return inLarge_ ? new (node) T : node;
}

SubmenuOrder::Run::Leaf* SubmenuOrder::Run::NewLeaf() { return leaves_.New(); }

SubmenuOrder::Run::Inner* SubmenuOrder::Run::NewInner() {
  Inner* inner = inners_.New();
  inner->leaf = false;
  return inner;
}

SubmenuOrder::Key SubmenuOrder::Run::LastOf(const Node* node) {
  if (node->leaf) return static_cast<const Leaf*>(node)->keys.Get(node->size - 1);
  return static_cast<const Inner*>(node)->lasts.Get(node->size - 1);
}

bool SubmenuOrder::Run::Full(const Node* node) {
  return node->size == (node->leaf ? kLeafKeys : kFanout);
}

void SubmenuOrder::Run::SplitChild(Inner& parent, int i) {
  Node* child = parent.children[i];
  const int keep = child->size / 2;
  const int move = child->size - keep;
  Node* sibling = nullptr;
  if (child->leaf) {
    Leaf* from = static_cast<Leaf*>(child);
    Leaf* to = NewLeaf();
    from->keys.MoveTo(keep, child->size, to->keys, 0);
    to->count = move;
    sibling = to;
  } else {
    Inner* from = static_cast<Inner*>(child);
    Inner* to = NewInner();
    std::copy(from->children + keep, from->children + child->size, to->children);
    std::copy(from->counts + keep, from->counts + child->size, to->counts);
    from->lasts.MoveTo(keep, child->size, to->lasts, 0);
    for (int k = 0; k < move; ++k) to->count += to->counts[k];
    sibling = to;
  }
  sibling->size = move;
  child->size = keep;
  child->count -= sibling->count;
  // Room for the sibling right after the child.
  std::copy_backward(parent.children + i + 1, parent.children + parent.size,
                     parent.children + parent.size + 1);
  std::copy_backward(parent.counts + i + 1, parent.counts + parent.size,
                     parent.counts + parent.size + 1);
  parent.lasts.MoveTo(i + 1, parent.size, parent.lasts, i + 2);
  ++parent.size;
  parent.children[i + 1] = sibling;
  parent.counts[i] = child->count;
  parent.counts[i + 1] = sibling->count;
  parent.lasts.Set(i, LastOf(child));
  parent.lasts.Set(i + 1, LastOf(sibling));
}

int SubmenuOrder::Run::UpperBound(const Key& key, const std::string& texts) const {
  searchLeaf_ = nullptr;
  if (root_ == nullptr) return 0;
  int rank = 0;
  int depth = 0;
  Node* node = root_;
  while (!node->leaf) {
    Inner* inner = static_cast<Inner*>(node);
    // The first child whose last key is greater than key holds the bound; when there is none,
    // the bound is the end of the last child. One pass counts the children whose last prefix
    // is smaller and the keys below them; those of an equal last prefix are compared in full.
    const int size = inner->size;
    int i = 0;
    int below = 0;
    for (int k = 0; k < size; ++k) {
      const bool passed = inner->lasts.prefix[k] < key.prefix;
      i += passed ? 1 : 0;
      below += passed ? inner->counts[k] : 0;
    }
    while (i < size && inner->lasts.prefix[i] == key.prefix && !Less(key, inner->lasts.Get(i), texts))
      below += inner->counts[i++];
    if (i == size) below -= inner->counts[--i];
    rank += below;
    searchPath_[depth++] = {inner, i};
    node = inner->children[i];
  }
  Leaf* leaf = static_cast<Leaf*>(node);
  const int offset = CountNotGreater(leaf->keys, leaf->size, key, texts);
  searchDepth_ = depth;
  searchLeaf_ = leaf;
  searchOffset_ = offset;
  searchRank_ = rank + offset;
  return searchRank_;
}

bool SubmenuOrder::Run::InsertAtSearch(int rank, const Key& key) {
  Leaf* leaf = searchLeaf_;
  searchLeaf_ = nullptr;
  if (leaf == nullptr || rank != searchRank_ || Full(leaf) || Full(root_)) return false;
  for (int d = 0; d < searchDepth_; ++d) {
    if (Full(searchPath_[d].node)) return false;
  }
  for (int d = 0; d < searchDepth_; ++d) {
    ++searchPath_[d].node->counts[searchPath_[d].child];
    ++searchPath_[d].node->count;
  }
  const int offset = searchOffset_;
  leaf->keys.MoveTo(offset, leaf->size, leaf->keys, offset + 1);
  leaf->keys.Set(offset, key);
  ++leaf->size;
  ++leaf->count;
  // The search reaches the end of a leaf only by the last child at every level.
  if (offset == leaf->size - 1) {
    for (int d = searchDepth_ - 1; d >= 0; --d) searchPath_[d].node->lasts.Set(searchPath_[d].child, key);
  }
  return true;
}

void SubmenuOrder::Run::InsertAt(int rank, const Key& key) {
  if (InsertAtSearch(rank, key)) return;
  if (root_ == nullptr) root_ = NewLeaf();
  rank = std::clamp(rank, 0, root_->count);
  if (Full(root_)) {
    Inner* top = NewInner();
    top->children[0] = root_;
    top->counts[0] = root_->count;
    top->lasts.Set(0, LastOf(root_));
    top->size = 1;
    top->count = root_->count;
    root_ = top;
    SplitChild(*top, 0);
  }
  // Down from the root, splitting a full child before entering it, so that every node on the
  // way has room for what its child may hand up.
  Step path[kMaxDepth];
  int depth = 0;
  Node* node = root_;
  while (!node->leaf) {
    Inner* inner = static_cast<Inner*>(node);
    int i = ChildAt(*inner, rank);
    if (Full(inner->children[i])) {
      SplitChild(*inner, i);
      if (rank >= inner->counts[i]) {
        rank -= inner->counts[i];
        ++i;
      }
    }
    ++inner->counts[i];
    ++inner->count;
    path[depth++] = {inner, i};
    node = inner->children[i];
  }
  Leaf* leaf = static_cast<Leaf*>(node);
  leaf->keys.MoveTo(rank, leaf->size, leaf->keys, rank + 1);
  leaf->keys.Set(rank, key);
  ++leaf->size;
  ++leaf->count;
  // Only a key at the end of the last leaf of a subtree changes that subtree's last key, and
  // the descent reaches the end of a leaf only by the last child at every level (ChildAt).
  if (rank == leaf->size - 1) {
    for (int d = depth - 1; d >= 0; --d) path[d].node->lasts.Set(path[d].child, key);
  }
}

void SubmenuOrder::Run::EraseAt(int rank) {
  searchLeaf_ = nullptr;
  if (rank < 0 || rank >= Count()) return;
  Step path[kMaxDepth];
  int depth = 0;
  Node* node = root_;
  while (!node->leaf) {
    Inner* inner = static_cast<Inner*>(node);
    int i = 0;
    while (rank >= inner->counts[i]) rank -= inner->counts[i++];
    --inner->counts[i];
    --inner->count;
    path[depth++] = {inner, i};
    node = inner->children[i];
  }
  Leaf* leaf = static_cast<Leaf*>(node);
  leaf->keys.MoveTo(rank + 1, leaf->size, leaf->keys, rank);
  --leaf->size;
  --leaf->count;
  // An emptied node leaves its parent; the others pass their last key up.
  bool unlink = leaf->size == 0;
  Node* child = leaf;
  for (int d = depth - 1; d >= 0; --d) {
    Inner& parent = *path[d].node;
    const int i = path[d].child;
    if (unlink) {
      std::copy(parent.children + i + 1, parent.children + parent.size, parent.children + i);
      std::copy(parent.counts + i + 1, parent.counts + parent.size, parent.counts + i);
      parent.lasts.MoveTo(i + 1, parent.size, parent.lasts, i);
      --parent.size;
      unlink = parent.size == 0;
    } else {
      parent.lasts.Set(i, LastOf(child));
    }
    child = &parent;
  }
  if (root_->size == 0) root_ = nullptr;
}

}  // namespace qz
