// SubmenuOrder: the order of one submenu while the scan fills it from one directory listing,
// kept in memory so that the sorted position of a new item is found without asking the host
// about the items already there.
//
// The submenu holds its sub-directory items first and its file items after them, each group in
// ascending CompareText order of the captions, equal captions in the order of their insertion.
// PositionFor gives the index that a forward scan over the live submenu would take for a new
// item: the position after the last item of its group whose caption is not greater.
//
// The scan lists the whole directory first (Add, in search order), then inserts the entries in
// that same order. Since every entry is known before the first insertion, Rank sorts each group
// once (by caption, then by listing order, which is the order of insertion) and gives every
// entry its place in the final order. An entry's position is then the number of entries of its
// group already in the submenu whose place is before its own: one bit per entry says whether it
// is in, and a Fenwick tree counts the bits of each 64-bit word. That is a bitmap of n bits and a
// tree of n / 64 counts, small enough to stay in the cache for a million entries, where an
// ordered tree of the captions themselves would miss it on every insertion.
//
// Owns its texts and counts; borrows nothing. Freed when the submenu is done; what it keeps of
// the entries the scan has passed goes back as it goes (ReleaseBefore).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qz {

class SubmenuOrder {
 public:
  // Room for this many entries and bytes of caption text, before the first Add (a hint: more
  // may come).
  void Reserve(std::size_t entries, std::size_t textBytes);
  // Lists the next entry of the directory (a sub-directory when isDirectory, else a file) with
  // its caption; entries are numbered 0, 1, ... in the order they are listed. Before Rank only.
  void Add(bool isDirectory, std::string_view caption);
  // Sorts the listed entries. Called once, after the last Add.
  void Rank();

  // Where the forward scan puts the listed entry now: 0 .. Count().
  int PositionFor(int entry) const;
  // Records that entry was inserted at the position PositionFor gave for it.
  void Insert(int entry);
  // Records that the inserted entry was taken out again (a pruned sub-directory).
  void Erase(int entry);

  // The scan is done with the entries before entry (inserted or passed over): their places
  // are given back, a block at a time. Those entries may not be asked about again.
  void ReleaseBefore(int entry);

  int Count() const { return directories_.Total() + files_.Total(); }
  int Listed() const { return static_cast<int>(listed_); }

 private:
  // Which places of one group are taken: a bit per place, and a Fenwick tree over the number
  // of bits set in each 64-bit word.
  class Places {
   public:
    void Reset(std::size_t places);
    // The number of taken places before place.
    int CountBefore(std::uint32_t place) const;
    // Marks place as taken, or as free again; false when it already was.
    bool Take(std::uint32_t place);
    bool Free(std::uint32_t place);
    int Total() const { return total_; }

   private:
    void AddToWord(std::size_t word, int delta);
    std::vector<std::uint64_t> bits_;
    std::vector<std::int32_t>
        tree_;  // 1-based: tree_[i] counts the bits of words (i - lowbit(i), i]
    int total_ = 0;
  };

  static constexpr std::uint32_t kDirectoryBit = std::uint32_t{1} << 31;
  // The places in blocks of kBlock entries, so that a large listing gives them back as the
  // scan goes.
  static constexpr std::size_t kBlockBits = 12;
  static constexpr std::size_t kBlock = std::size_t{1} << kBlockBits;
  std::uint32_t& Place(std::size_t entry);
  std::uint32_t Place(std::size_t entry) const;

  // Until Rank: each entry's upper-cased caption, one after the other, and where each ends.
  std::string texts_;
  std::vector<std::uint32_t> ends_;
  // Each entry's place in the sorted order of its group, with kDirectoryBit for a
  // sub-directory; before Rank, only kDirectoryBit. A released block is null.
  std::vector<std::unique_ptr<std::uint32_t[]>> places_;
  std::size_t lastBlock_ = 0;  // entries the last block has room for (kBlock but for a small one)
  std::size_t reserved_ = 0;
  std::size_t listed_ = 0;
  Places directories_;
  Places files_;
  bool ranked_ = false;
};

}  // namespace qz
