/*
 * Times batch runs and their undos over boards of several sizes, printing one row for each size
 * and percentage. The user file of each board is set aside as a master, and every round starts
 * from a copy of it. After the undo the board's file is compared with the master's bytes, so a
 * median is printed only when each of its rounds restored the file. All steps work under `base`,
 * which is removed after each row.
 */
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "bench_board.hpp"
#include "command_runs.hpp"
#include "measured_loops.hpp"

namespace veltra::bench {

namespace {

namespace fs = std::filesystem;

// Sorts its own copy, so the caller's order stays. `values` must not be empty; an even count gives
// the upper of the two middle values, as index 2 of 4.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

std::string Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The one journal in the state folder.
fs::path JournalIn(const fs::path& state) {
  for (const auto& entry : fs::directory_iterator(state / "veltra")) {
    if (entry.path().extension() == ".vjournal") return entry.path();
  }
  throw std::runtime_error("no journal in the state folder");
}

struct RunAndUndo {
  double batch = 0;
  double undo = 0;
  double journal_per_change = 0;
};

// The batch run on a fresh copy of the master, then the undo of its journal.
RunAndUndo MeasureOnce(const fs::path& base, FileAccess access, std::int64_t changes) {
  const fs::path board = base / "board";
  const fs::path state = base / "state";
  CopyBoardFile(base / "master.dat", board / "ALLUSERS.DAT");
  // Read through once, untimed, so that the batch finds the file in the system's cache.
  RunSequentialRead(board / "ALLUSERS.DAT");
  // Emptied each round, so that the only journal JournalIn can meet is the one this batch writes.
  fs::remove_all(state);
  fs::create_directories(state);
  RunAndUndo result;
  result.batch = TimeCommand(board, state, BatchWords(board), access);
  const fs::path journal = JournalIn(state);
  result.journal_per_change =
      static_cast<double>(fs::file_size(journal)) / static_cast<double>(changes);
  // The undo needs the file as the batch left it, so the master is not copied in between.
  result.undo = TimeCommand(board, state, {"--undo", journal.string()}, access);
  return result;
}

}  // namespace

void PrintRunAndUndoTable(const fs::path& base, const std::vector<std::int64_t>& sizes,
                          const std::vector<int>& picked_percents, int rounds,
                          const std::vector<FileAccess>& accesses) {
  std::printf(
      "\nthe batch run as the command line asks for it, and the undo of its journal, in this "
      "process; medians of %d rounds\n  records picked  changes",
      rounds);
  for (FileAccess access : accesses) {
    const char* kind = access == FileAccess::kPositioned ? "positioned" : "host's own";
    std::printf("  batch s (%s)  undo s (%s)", kind, kind);
  }
  std::printf("  journal B/change\n");
  for (std::int64_t records : sizes) {
    for (int picked_percent : picked_percents) {
      WriteBenchBoard(base / "board", records, picked_percent);
      // Moved rather than copied: the board has no user file until MeasureOnce copies the master
      // back.
      fs::rename(base / "board" / "ALLUSERS.DAT", base / "master.dat");
      const std::string before = Bytes(base / "master.dat");
      // The count expected from the percentage, not one reported by the run: 10 000 records at 98%
      // give 100 * 98 = 9 800.
      const std::int64_t changes = records / 100 * picked_percent;
      std::printf("%9lld  %4d%%  %7lld", static_cast<long long>(records), picked_percent,
                  static_cast<long long>(changes));
      double per_change = 0;
      for (FileAccess access : accesses) {
        std::vector<double> batch, undo;
        for (int round = 0; round < rounds; ++round) {
          RunAndUndo once = MeasureOnce(base, access, changes);
          if (Bytes(base / "board" / "ALLUSERS.DAT") != before) {
            throw std::runtime_error("the undo did not give the file back as it was");
          }
          batch.push_back(once.batch);
          undo.push_back(once.undo);
          // Overwritten each round, so the row shows the last round's figure, not a median.
          per_change = once.journal_per_change;
        }
        std::printf("  %20.3f  %19.3f", Median(batch), Median(undo));
      }
      std::printf("  %16.2f\n", per_change);
      std::fflush(stdout);
      fs::remove_all(base);
    }
  }
}

}  // namespace veltra::bench
