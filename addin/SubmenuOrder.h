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
// integer, and the place of the whole upper-cased caption in one text buffer), cut into blocks
// of at most kBlockSize keys with a Fenwick tree over the block sizes. Finding a position is
// two binary searches and a prefix sum; inserting moves at most one block. Owns its keys and
// texts; borrows nothing. Freed when the submenu is done.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

  // One group's keys in ascending order.
  class Run {
   public:
    static constexpr std::size_t kBlockSize = 256;

    int Count() const { return count_; }
    // The number of keys that are not greater than key.
    int UpperBound(const Key& key, const std::string& texts) const;
    void InsertAt(int rank, const Key& key);
    void EraseAt(int rank);

   private:
    // The block holding rank and the rank's offset in it; for rank == Count(), the end of the
    // last block.
    std::pair<std::size_t, int> Locate(int rank) const;
    int CountBefore(std::size_t block) const;
    void AddToCount(std::size_t block, int delta);
    void RebuildCounts();

    std::vector<std::vector<Key>> blocks_;
    std::vector<Key> lasts_;    // the last key of each block, for the search over the blocks
    std::vector<int> fenwick_;  // 1-based Fenwick tree over the block sizes
    int count_ = 0;
  };

  Key MakeKey(std::string_view caption) const;
  static bool Less(const Key& a, const Key& b, const std::string& texts);

  Run directories_;
  Run files_;
  // Upper-cased captions of every recorded item, one after the other; a probe key's text goes
  // at the end without being kept.
  mutable std::string texts_;
};

}  // namespace qz
