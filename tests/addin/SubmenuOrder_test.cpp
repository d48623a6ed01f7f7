// The order in memory against a plain list of the submenu, through enough insertions to
// split its blocks many times, with equal captions, case variants and removals.
#include "SubmenuOrder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "classlib/SysUtils.h"

namespace {

struct Item {
  bool isDirectory;
  std::string caption;
};

// Where the forward scan puts a new item into the plain list.
int ForwardScan(const std::vector<Item>& items, bool isDirectory, const std::string& caption) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    const bool less = classlib::CompareText(caption, items[i].caption) < 0;
    if (isDirectory ? (!items[i].isDirectory || less) : (!items[i].isDirectory && less))
      return static_cast<int>(i);
  }
  return static_cast<int>(items.size());
}

TEST(SubmenuOrderTest, GivesTheForwardScansPositionThroughSplitsAndRemovals) {
  std::mt19937 random(99);
  // Few letters, so that equal captions and captions sharing their first 8 bytes are common.
  const std::string letters = "aAbB_z1";
  auto caption = [&] {
    std::string text = random() % 2 == 0 ? "prefix12" : "";
    for (int n = static_cast<int>(random() % 4); n > 0; --n) text += letters[random() % 7];
    return text;
  };
  qz::SubmenuOrder order;
  std::vector<Item> model;
  std::vector<int> directoryPositions;
  for (int step = 0; step < 3500; ++step) {
    if (!model.empty() && model.front().isDirectory && random() % 8 == 0) {
      // Remove a sub-directory item, as pruning does.
      int directories = 0;
      while (directories < static_cast<int>(model.size()) && model[directories].isDirectory)
        ++directories;
      const int at = static_cast<int>(random() % static_cast<unsigned>(directories));
      order.EraseDirectory(at);
      model.erase(model.begin() + at);
      continue;
    }
    const bool isDirectory = random() % 3 == 0;
    const std::string text = caption();
    const int expected = ForwardScan(model, isDirectory, text);
    ASSERT_EQ(order.PositionFor(isDirectory, text), expected) << "step " << step << " " << text;
    order.Insert(isDirectory, text, expected);
    model.insert(model.begin() + expected, Item{isDirectory, text});
    ASSERT_EQ(order.Count(), static_cast<int>(model.size()));
  }
  EXPECT_GT(model.size(), 1500u) << "enough to split the blocks several times";
}

}  // namespace
