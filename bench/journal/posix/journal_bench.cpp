// bench_journal [--dir FOLDER] [ENTRIES]: what the journal costs the update pass per change.
// Notes 1 000 000 changes (or ENTRIES) into a new journal in FOLDER (default /dev/shm, and the
// build folder's disk), as the pass does before each one-byte write, syncs it as the pass does
// before its commit, and prints the time per change. The update-pass benchmark
// (bench_update_pass, with and without --no-journal) shows the same cost inside the whole pass;
// this program shows it alone, where the noise of a shared machine does not hide it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "journal/journal_writer.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 5;
constexpr std::int64_t kRecordLength = 1024;

// Seconds to note `entries` changes and sync them, in a new journal in `folder`.
double NoteChanges(const fs::path& folder, std::int64_t entries) {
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
  Clock::time_point start = Clock::now();
  for (std::int64_t n = 1; n <= entries; ++n) {
    if (writer->Note({n, n * kRecordLength + 411, 2, 9}) != 0) std::exit(1);
  }
  if (writer->Sync() != 0) std::exit(1);
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  writer->Finish();
  fs::remove(path);
  return seconds;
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
  std::printf("%-28s %10s %12s %12s\n", "folder", "entries", "median s", "ns/change");
  for (const fs::path& folder : folders) {
    std::vector<double> times;
    for (int round = 0; round < kRounds; ++round) times.push_back(NoteChanges(folder, entries));
    std::sort(times.begin(), times.end());
    double median = times[kRounds / 2];
    std::printf("%-28s %10lld %12.3f %12.0f\n", folder.string().c_str(),
                static_cast<long long>(entries), median,
                median * 1e9 / static_cast<double>(entries));
  }
  return 0;
}
