/*
 * Gathers record numbers from the ends of the file, the picked records, the window edge and a
 * seeded draw, and finds by binary search what was picked before a given record. The picked list
 * must be ascending throughout.
 */
#include "held_records.hpp"

#include "boardfiles/user_record_spans.hpp"

#include <algorithm>
#include <random>

namespace veltra::proof {

namespace {

// The last record of the pass's first window over 512-byte records: it starts at record 1.
constexpr std::int64_t kFirstWindowEnd = UserRecordWindows::kWindowBytes / 512;

}  // namespace

std::vector<std::int64_t> RecordsToHoldAt(const std::vector<std::int64_t>& picked,
                                          std::int64_t records, int random,
                                          std::string& seed_note) {
  std::vector<std::int64_t> chosen = {1, records};
  if (!picked.empty()) {
    chosen.insert(chosen.end(),
                  {picked.front(), picked.front() + 1, picked[picked.size() / 2], picked.back()});
  }
  if (records > kFirstWindowEnd)
    chosen.insert(chosen.end(), {kFirstWindowEnd, kFirstWindowEnd + 1});
  std::random_device device;
  std::uint32_t seed = device();
  seed_note = "records drawn from seed " + std::to_string(seed);
  std::mt19937 generator(seed);
  // The range is valid only when `records` is at least 1.
  std::uniform_int_distribution<std::int64_t> within(1, records);
  for (int i = 0; i < random; ++i) chosen.push_back(within(generator));
  // std::unique drops only neighbouring repeats, so the sort comes first.
  std::sort(chosen.begin(), chosen.end());
  chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
  // If the first picked record is the file's last, the one after it lies past the end and goes
  // here.
  std::erase_if(chosen, [&](std::int64_t record) { return record < 1 || record > records; });
  return chosen;
}

std::int64_t PickedBefore(const std::vector<std::int64_t>& picked, std::int64_t record) {
  // A picked `record` is not counted itself: for 1, 3, 5, 7 and record 5 this gives 2.
  return std::lower_bound(picked.begin(), picked.end(), record) - picked.begin();
}

std::int64_t LastPickedBefore(const std::vector<std::int64_t>& picked, std::int64_t record) {
  auto after = std::lower_bound(picked.begin(), picked.end(), record);
  return after == picked.begin() ? 0 : *(after - 1);
}

}  // namespace veltra::proof
