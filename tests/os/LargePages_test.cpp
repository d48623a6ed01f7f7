#include "os/LargePages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace {

bool AllZero(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; i += 4096)
    if (bytes[i] != 0) return false;
  return bytes[size - 1] == 0;
}

TEST(LargeRegionTest, IsAlignedRoundedZeroedCountedAndGivenBackOnce) {
  const std::size_t before = os::LargeRegion::BytesMapped();
  {
    os::LargeRegion region(os::kLargeRegionBytes + 1);
    ASSERT_NE(region.data(), nullptr);
    EXPECT_EQ(region.size(), 2 * os::kLargeRegionBytes);
#ifndef _WIN32
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(region.data()) % os::kLargeRegionBytes, 0u);
#endif
    EXPECT_TRUE(AllZero(region.data(), region.size()));
    std::memset(region.data(), 0xab, region.size());  // all of it writable
    EXPECT_EQ(os::LargeRegion::BytesMapped(), before + region.size());

    os::LargeRegion moved(std::move(region));
    EXPECT_EQ(region.data(), nullptr);
    EXPECT_EQ(moved.size(), 2 * os::kLargeRegionBytes);
    os::LargeRegion other(1);
    other = std::move(moved);  // gives back other's own region
    EXPECT_EQ(os::LargeRegion::BytesMapped(), before + 2 * os::kLargeRegionBytes);
    EXPECT_EQ(static_cast<unsigned char*>(other.data())[0], 0xab);
  }
  EXPECT_EQ(os::LargeRegion::BytesMapped(), before);
}

// A size the system cannot map throws and leaves nothing mapped and nothing counted: one whose
// rounding up to whole regions does not fit in a size_t, the largest whole multiple (which the
// POSIX mapping's alignment slack would carry past the top), and one the address space cannot
// hold. An arena's block that large throws in the same way and leaves the arena as it was.
TEST(LargeRegionTest, ASizeTheSystemCannotMapThrowsAndCountsNothing) {
  constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
  const std::size_t before = os::LargeRegion::BytesMapped();
  for (std::size_t bytes :
       {kMax, kMax - os::kLargeRegionBytes + 1, kMax - 4 * os::kLargeRegionBytes}) {
    EXPECT_THROW(os::LargeRegion{bytes}, std::bad_alloc) << bytes;
    EXPECT_EQ(os::LargeRegion::BytesMapped(), before) << bytes;
  }

  os::LargeArena arena;
  char* first = static_cast<char*>(arena.Allocate(1000, 64));
  EXPECT_THROW(arena.Allocate(kMax - 100, 8), std::bad_alloc);
  EXPECT_EQ(arena.MappedBytes(), os::kLargeRegionBytes);
  char* second = static_cast<char*>(arena.Allocate(1000, 64));
  EXPECT_GE(second, first + 1000) << "the arena goes on where it was";
  EXPECT_LT(second, first + os::kLargeRegionBytes);
}

TEST(LargeArenaTest, HandsOutAlignedDisjointBlocksAcrossRegions) {
  const std::size_t before = os::LargeRegion::BytesMapped();
  {
    os::LargeArena arena;
    char* first = static_cast<char*>(arena.Allocate(1000, 64));
    char* second = static_cast<char*>(arena.Allocate(1000, 64));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(second) % 64, 0u);
    EXPECT_GE(second, first + 1000) << "within one region, one after the other";
    EXPECT_EQ(arena.MappedBytes(), os::kLargeRegionBytes);
    // A block that does not fit in what is left starts a region; one larger than a region has
    // a region of its own size.
    char* third = static_cast<char*>(arena.Allocate(os::kLargeRegionBytes - 100, 8));
    char* huge = static_cast<char*>(arena.Allocate(3 * os::kLargeRegionBytes, 8));
    EXPECT_EQ(arena.MappedBytes(), 5 * os::kLargeRegionBytes);
    EXPECT_TRUE(AllZero(third, os::kLargeRegionBytes - 100));
    EXPECT_TRUE(AllZero(huge, 3 * os::kLargeRegionBytes));
    EXPECT_EQ(os::LargeRegion::BytesMapped(), before + arena.MappedBytes());
  }
  EXPECT_EQ(os::LargeRegion::BytesMapped(), before);
}

}  // namespace
