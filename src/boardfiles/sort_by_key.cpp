#include "boardfiles/sort_by_key.hpp"

#include <cmath>
#include <string_view>
#include <utility>
#include <vector>

namespace veltra {

namespace {

std::string_view KeyOf(const std::string& entry, int key_start, int key_length) {
  std::size_t start = static_cast<std::size_t>(key_start - 1);
  if (start >= entry.size()) return {};
  return std::string_view(entry).substr(start, static_cast<std::size_t>(key_length));
}

// The middle of a range, a half going to the even neighbour: 0..5 gives 2, 0..7 gives 4.
int Middle(int low, int high) {
  return static_cast<int>(std::nearbyint((low + high) / 2.0));
}

}  // namespace

void SortByKey(std::span<std::string> list, int last_index, int key_start, int key_length) {
  int low = 0;
  int high = last_index;
  if (high <= low || key_start < 1 || key_length < 0) return;
  auto key = [&](int e) { return KeyOf(list[static_cast<std::size_t>(e)], key_start, key_length); };
  // Ranges waiting to be partitioned. A vector never overflows, and the order in which the
  // waiting ranges are worked off does not change the result.
  std::vector<std::pair<int, int>> pending;
  for (;;) {
    std::string pivot(key(Middle(low, high)));
    int i = low;
    int j = high;
    for (;;) {
      while (key(i) < pivot) ++i;
      while (key(j) > pivot) --j;
      if (j < i) break;
      if (j > i) std::swap(list[static_cast<std::size_t>(i)], list[static_cast<std::size_t>(j)]);
      ++i;
      --j;
      if (j < i) break;
    }
    if (i < high) pending.emplace_back(i, high);
    high = j;
    if (j > low) continue;
    if (pending.empty()) return;
    low = pending.back().first;
    high = pending.back().second;
    pending.pop_back();
  }
}

}  // namespace veltra
