/*
 * Sorts small string lists by a part of each entry and compares the whole lists, so that the
 * places of entries with equal keys are checked too. The order is by byte value, and equal keys do
 * not keep their order, which some cases pin down exactly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "boardfiles/sort_by_key.hpp"

namespace veltra {
namespace {

// Works on a copy, so a test can compare with its own list afterwards. The last argument to be
// sorted is an index, not a count, and start counts characters from 1: by default the key is the
// first four.
std::vector<std::string> Sorted(std::vector<std::string> list, int last, int start = 1,
                                int length = 4) {
  SortByKey(list, last, start, length);
  return list;
}

// Pads to four characters with blanks on the left, so 42 becomes "  42" and text order equals
// number order up to 9999.
std::string Key(int number) {
  std::string text = "   " + std::to_string(number);
  return text.substr(text.size() - 4);
}

TEST(SortByKey, OrdersBlankPaddedNumbers) {
  EXPECT_EQ(Sorted({"  10", "   5", " 100", "  20"}, 3),
            (std::vector<std::string>{"   5", "  10", "  20", " 100"}));
  EXPECT_EQ(Sorted({"   1x", "   0y", "0000z", "1000w", " 999v"}, 4),
            (std::vector<std::string>{"   0y", "   1x", " 999v", "0000z", "1000w"}));
}

TEST(SortByKey, EmptyAndSingleRangesStayUnchanged) {
  EXPECT_EQ(Sorted({"  20", "  10"}, -1), (std::vector<std::string>{"  20", "  10"}));
  EXPECT_EQ(Sorted({"  20", "  10"}, 0), (std::vector<std::string>{"  20", "  10"}));
}

TEST(SortByKey, OnlyTheKeyDecidesAndEqualKeysLandWhereThePartitionPutsThem) {
  // Keys equal under length 4; the partition exchanges the two ends.
  EXPECT_EQ(Sorted({"  10B", "  10A"}, 1), (std::vector<std::string>{"  10A", "  10B"}));
  EXPECT_EQ(Sorted({"  10A", "  10B"}, 1), (std::vector<std::string>{"  10B", "  10A"}));
  // Three equal keys: i and j meet in the middle after one exchange.
  EXPECT_EQ(Sorted({"   7a", "   7b", "   7c"}, 2),
            (std::vector<std::string>{"   7c", "   7b", "   7a"}));
  // Short entries: a key that is a prefix of another sorts first.
  EXPECT_EQ(Sorted({"abc", "ab", "a"}, 2, 1, 4), (std::vector<std::string>{"a", "ab", "abc"}));
  // Bytes compare as unsigned codes.
  EXPECT_EQ(Sorted({"\x90", "z"}, 1, 1, 1), (std::vector<std::string>{"z", "\x90"}));
}

TEST(SortByKey, HundredEntriesInOrderReverseAndAllEqual) {
  std::vector<std::string> ascending;
  // The number behind the dash lies outside the key, and the keys are all different, so only one
  // result is right.
  for (int i = 0; i < 100; ++i) ascending.push_back(Key(i * 3) + "-" + std::to_string(i));
  std::vector<std::string> reverse(ascending.rbegin(), ascending.rend());
  EXPECT_EQ(Sorted(ascending, 99), ascending);
  EXPECT_EQ(Sorted(reverse, 99), ascending);

  std::vector<std::string> equal;
  for (int i = 0; i < 100; ++i) equal.push_back("  42" + std::to_string(i));
  std::vector<std::string> result = Sorted(equal, 99);
  // The order of a hundred equal keys is left open here; what counts is that no entry is lost or
  // doubled.
  EXPECT_TRUE(std::is_permutation(result.begin(), result.end(), equal.begin()));
}

TEST(SortByKey, ScrambledInputSortsLikeAStableReference) {
  std::vector<std::string> list;
  unsigned seed = 12345;
  for (int i = 0; i < 100; ++i) {
    // A fixed seed and unsigned arithmetic, which wraps by definition, give the same list on each
    // run.
    seed = seed * 1103515245 + 12345;
    list.push_back(Key(static_cast<int>((seed >> 8) % 10000)));
  }
  std::vector<std::string> expected = list;
  // Entries are exactly as long as the key, so equal keys mean equal strings and the unstable
  // order cannot show.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Sorted(list, 99), expected);
}

}  // namespace
}  // namespace veltra
