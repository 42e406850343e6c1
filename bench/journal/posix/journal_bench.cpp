// bench_journal [--dir FOLDER] [ENTRIES]: what the journal costs the update pass per change.
// Notes 1 000 000 changes (or ENTRIES) into a new journal in FOLDER (default /dev/shm, and the
// build folder's disk), as the pass does before each one-byte write, ends it as a finished run
// does (the last seal, a sync, the count, a sync), and prints the time per change and the
// journal's bytes per change (its items: the header aside); the changes go to every record (as
// a pass that changes nearly all) or to every tenth. Apart from that, the time of the user check an
// entry carries (SipHash-2-4 of a name), which the pass makes as it decides a record. The
// update-pass benchmark (bench_update_pass, with and without --no-journal) shows the same cost
// inside the whole pass; this program shows it alone, where the noise of a shared machine does not
// hide it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "journal/journal_writer.hpp"
#include "journal/user_check.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 5;
constexpr std::int64_t kRecordLength = 1024;

struct Round {
  double seconds;
  double bytes_per_change;
};

// Notes `entries` changes, a record every `step`, and ends the journal, in a new journal in
// `folder`.
Round NoteChanges(const fs::path& folder, std::int64_t entries, std::int64_t step) {
  fs::path path = folder / "bench.vjournal";
  fs::remove(path);
  veltra::journal::JournalHeader header;
  header.user_file = (folder / "ALLUSERS.DAT").string();
  header.record_length = kRecordLength;
  std::string problem;
  auto writer = veltra::journal::CreateJournal(veltra::platform::SystemJournalHost(), path.string(),
                                               header, problem);
  if (!writer) {
    std::fprintf(stderr, "bench_journal: %s\n", problem.c_str());
    std::exit(1);
  }
  const auto header_bytes = static_cast<double>(veltra::journal::EncodeHeader(header).text.size());
  Clock::time_point start = Clock::now();
  for (std::int64_t n = 1; n <= entries; ++n) {
    const std::int64_t record = n * step;
    const auto user = static_cast<std::uint64_t>(record) * 0x9E3779B97F4A7C15ull;
    if (writer->Note({record, record * kRecordLength + 411, 2, 9, user, std::nullopt}) != 0) {
      std::exit(1);
    }
  }
  if (writer->Complete() != 0) std::exit(1);
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  writer->Finish();
  const double bytes = static_cast<double>(fs::file_size(path)) - header_bytes;
  fs::remove(path);
  return {seconds, bytes / static_cast<double>(entries)};
}

// Nanoseconds a user check of a name of 20 characters takes.
double UserCheckNanoseconds(std::int64_t names) {
  veltra::journal::UserKey key{};
  std::string name = "ORVELLE QUILLMOOR 00";
  std::uint64_t sum = 0;
  Clock::time_point start = Clock::now();
  for (std::int64_t n = 0; n < names; ++n) {
    name[18] = static_cast<char>('0' + n % 10);
    name[19] = static_cast<char>('0' + n / 10 % 10);
    sum += veltra::journal::SipHash24(key, name);
  }
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (sum == 42) std::printf(" ");  // keeps the loop
  return seconds * 1e9 / static_cast<double>(names);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<fs::path> folders;
  std::int64_t entries = 1'000'000;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument == "--dir" && i + 1 < argc) {
      folders.emplace_back(argv[++i]);
    } else {
      entries = std::atoll(argv[i]);
    }
  }
  if (folders.empty()) {
    if (fs::is_directory("/dev/shm")) folders.emplace_back("/dev/shm");
    folders.push_back(fs::current_path());
  }
  std::printf("%-28s %6s %10s %12s %12s %14s\n", "folder", "every", "entries", "median s",
              "ns/change", "bytes/change");
  for (const fs::path& folder : folders) {
    for (std::int64_t step : {1, 10}) {
      std::vector<Round> rounds;
      for (int round = 0; round < kRounds; ++round) {
        rounds.push_back(NoteChanges(folder, entries, step));
      }
      std::sort(rounds.begin(), rounds.end(),
                [](const Round& a, const Round& b) { return a.seconds < b.seconds; });
      const Round& median = rounds[kRounds / 2];
      std::printf("%-28s %6lld %10lld %12.3f %12.1f %14.2f\n", folder.string().c_str(),
                  static_cast<long long>(step), static_cast<long long>(entries), median.seconds,
                  median.seconds * 1e9 / static_cast<double>(entries), median.bytes_per_change);
    }
  }
  std::vector<double> checks;
  for (int round = 0; round < kRounds; ++round) checks.push_back(UserCheckNanoseconds(entries));
  std::sort(checks.begin(), checks.end());
  std::printf("user check (SipHash-2-4 of a 20-character name): %.1f ns\n", checks[kRounds / 2]);
  return 0;
}
