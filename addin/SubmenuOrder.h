// SubmenuOrder: the order of one submenu while the scan fills it, kept in memory so that the
// sorted position of a new item is found without asking the host about the items already
// there.
//
// The submenu holds its sub-directory items first and its file items after them, each group in
// ascending CompareText order of the captions, equal captions in the order of their insertion.
// PositionFor gives the index that a forward scan over the live submenu would take for a new
// item: the position after the last item of its group whose caption is not greater.
//
// Each group is a run of compact keys (the first 8 bytes of the upper-cased caption as one
// integer, and the place of the whole upper-cased caption in one text buffer) in a B+ tree
// whose inner nodes keep, for each child, its number of keys and its last key. Finding a
// position descends once from the root (a few cache lines per level); inserting moves at most
// one small leaf and splits nodes on the way down, so no step costs more than a node, however
// large the submenu grows. Owns its keys and texts; borrows nothing. Freed when the submenu is
// done.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "os/LargePages.h"

namespace qz {

class SubmenuOrder {
 public:
  // Where the forward scan puts a new item (a sub-directory when isDirectory, else a file)
  // with this caption: 0 .. Count().
  int PositionFor(bool isDirectory, std::string_view caption) const;
  // Records the new item at the position PositionFor gave for it, with nothing changed in
  // between.
  void Insert(bool isDirectory, std::string_view caption, int position);
  // Forgets the sub-directory item at position (one that Insert recorded there).
  void EraseDirectory(int position);

  int Count() const { return directories_.Count() + files_.Count(); }

 private:
  struct Key {
    std::uint64_t prefix;  // the first 8 bytes of the text, big-endian, zero-padded
    std::uint32_t offset;  // of the text in texts_
    std::uint32_t length;
  };

  // One group's keys in ascending order: a B+ tree counted by keys. Nodes are kept in pools
  // owned by the run and are not returned before the run ends (a leaf emptied by EraseAt is
  // unlinked from the tree).
  class Run {
   public:
    static constexpr int kLeafKeys = 64;
    static constexpr int kFanout = 32;

    Run() = default;
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    int Count() const { return root_ != nullptr ? root_->count : 0; }
    // The number of keys that are not greater than key.
    int UpperBound(const Key& key, const std::string& texts) const;
    // Inserts key at rank, which must be its sorted place (between the keys not greater and
    // the keys greater than it).
    void InsertAt(int rank, const Key& key);
    void EraseAt(int rank);

   private:
    // Keys kept field by field, so that a search reads only the prefixes.
    template <int N>
    struct KeyArray {
      std::uint64_t prefix[N];
      std::uint32_t offset[N];
      std::uint32_t length[N];

      Key Get(int i) const { return {prefix[i], offset[i], length[i]}; }
      void Set(int i, const Key& key) {
        prefix[i] = key.prefix;
        offset[i] = key.offset;
        length[i] = key.length;
      }
      // Moves the entries [from, end) to start at to, within this array or into another.
      template <int M>
      void MoveTo(int from, int end, KeyArray<M>& into, int to) const;
    };
    struct Node {
      bool leaf = true;
      int size = 0;   // keys of a leaf, children of an inner node
      int count = 0;  // keys below
    };
    struct Leaf : Node {
      KeyArray<kLeafKeys> keys;
    };
    struct Inner : Node {
      Node* children[kFanout];
      int counts[kFanout];
      KeyArray<kFanout> lasts;  // the last key below each child
    };
    struct Step {
      Inner* node;
      int child;
    };
    // A new level needs a full root, so a tree this deep would take (kFanout / 2) ^ kMaxDepth
    // insertions first.
    static constexpr int kMaxDepth = 24;

    // The number of the first size keys that are not greater than key.
    template <int N>
    static int CountNotGreater(const KeyArray<N>& keys, int size, const Key& key,
                               const std::string& texts);
    // The child of inner that holds rank (a rank at the end of a child belongs to the next one,
    // except after the last child); rank becomes the rank within that child.
    static int ChildAt(const Inner& inner, int& rank);
    Leaf* NewLeaf();
    Inner* NewInner();
    static Key LastOf(const Node* node);
    static bool Full(const Node* node);
    // Splits the full child at index i of parent, which has room, into two halves.
    void SplitChild(Inner& parent, int i);
    // Inserts key at the place the last search found, when no node on its way is full.
    bool InsertAtSearch(int rank, const Key& key);

    Node* root_ = nullptr;
    // The way the last UpperBound went down, for an InsertAt at its rank that follows at once:
    // the inner nodes and children taken, the leaf and the place in it.
    mutable Step searchPath_[kMaxDepth];
    mutable int searchDepth_ = 0;
    mutable Leaf* searchLeaf_ = nullptr;  // null when there is no such search
    mutable int searchOffset_ = 0;
    mutable int searchRank_ = 0;
    // Nodes handed out of chunks that double in size (up to kMaxChunk nodes), so that the nodes
    // of a large submenu lie together in memory, away from the many small allocations made
    // between them, and a small submenu takes one node. Past kHeapBytes of nodes (a submenu of
    // about 90,000 items), the chunks are large-page regions, which a search that
    // lands on a leaf at random reaches with fewer TLB misses and page faults.
    template <class T>
    class Pool {
     public:
      T* New();

     private:
      static constexpr std::size_t kMaxChunk = 256;
      static constexpr std::size_t kHeapBytes = std::size_t{2} << 20;
      std::vector<std::unique_ptr<T[]>> chunks_;
      os::LargeArena large_;
      T* chunk_ = nullptr;
      std::size_t chunkSize_ = 0;
      std::size_t used_ = 0;
      std::size_t made_ = 0;  // nodes handed out in all
      bool inLarge_ = false;  // chunk_ is in large_
    };
    Pool<Leaf> leaves_;
    Pool<Inner> inners_;
  };

  // Appends the upper-cased caption to texts_ and gives its key.
  Key MakeKey(std::string_view caption) const;
  // Whether the text at the end of texts_, after the kept texts, is the caption's probe.
  bool IsProbe(std::string_view caption) const;
  static bool Less(const Key& a, const Key& b, const std::string& texts);

  Run directories_;
  Run files_;
  // Upper-cased captions of every recorded item, one after the other (the first kept_ bytes);
  // the last probe's text may follow them.
  mutable std::string texts_;
  std::size_t kept_ = 0;
  mutable Key probe_{};
};

}  // namespace qz
