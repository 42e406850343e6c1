// bench_update_pass on Windows [--rounds N] [RECORDS...]: the program's update pass on the DOS
// services over Win32 over user files of 10 000 and 100 000 records of 1 024 bytes (or the
// counts given), of which 10 and 98 in a hundred are rewritten, side by side with a bare loop
// of the same positioned ReadFile and one-byte WriteFile calls over a copy of the same file,
// then FlushFileBuffers, the same loop reading each record's tail again before its write (as
// the pass looks again), and a plain sequential read of the file. The pass keeps its
// journal, as a run does. Every round runs the loops on fresh copies of one file; the figures
// are the medians of the rounds. Both sides run in this one process (Windows has no fork), and
// the pass runs on the batch host, so that no console output is timed on either side.
//
// A second table times the program's batch run as the command line asks for it (the board
// read, the selection from its words, the pass, the journal in a state folder of its own) and
// the undo of its journal, in this process, with the journal's bytes per change.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_board.hpp"
#include "command_runs.hpp"
#include "measured_loops.hpp"

namespace {

namespace fs = std::filesystem;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  try {
    int rounds = 5;
    bool journal = true;
    std::vector<std::int64_t> sizes;
    for (int i = 1; i < argc; ++i) {
      std::string argument = argv[i];
      if (argument == "--no-journal") {
        journal = false;
      } else if (argument == "--rounds" && i + 1 < argc) {
        rounds = std::max(1, std::atoi(argv[++i]));
      } else {
        sizes.push_back(std::atoll(argv[i]));
      }
    }
    if (sizes.empty()) sizes = {10'000, 100'000};
    fs::path base = fs::temp_directory_path() / "veltra-bench";
    fs::remove_all(base);
    std::printf("user files of 1024-byte records in %s; journal %s; medians of %d rounds\n",
                base.string().c_str(), journal ? "kept" : "off", rounds);
    std::printf(
        "  records picked  updated  pass s   bare s  look s  read s  pass/bare  pass/look  pass "
        "rec/s\n");
    for (std::int64_t records : sizes) {
      for (int picked_percent : {10, 98}) {
        fs::path board = base / "board";
        veltra::bench::WriteBenchBoard(board, records, picked_percent);
        fs::path master = base / "master.dat";
        fs::path bare_copy = base / "bare.dat";
        fs::copy_file(board / "ALLUSERS.DAT", master);
        std::vector<double> pass, bare, look, read, ratio, look_ratio;
        std::int64_t updated = 0;
        for (int round = 0; round < rounds; ++round) {
          veltra::bench::CopyBoardFile(master, board / "ALLUSERS.DAT");
          veltra::bench::CopyBoardFile(master, bare_copy);
          fs::remove(veltra::bench::JournalFile(board));
          // Both files read once first, so that both loops find them in the cache.
          veltra::bench::RunSequentialRead(board / "ALLUSERS.DAT");
          read.push_back(veltra::bench::RunSequentialRead(bare_copy).seconds);
          veltra::bench::LoopResult program = veltra::bench::RunProgramPass(board, journal);
          veltra::bench::LoopResult loop = veltra::bench::RunBareLoop(board, bare_copy);
          veltra::bench::CopyBoardFile(master, bare_copy);
          veltra::bench::RunSequentialRead(bare_copy);
          veltra::bench::LoopResult looking = veltra::bench::RunBareLoop(board, bare_copy, true);
          if (program.records_updated != loop.records_updated) {
            throw std::runtime_error("the pass and the bare loop changed different counts");
          }
          updated = program.records_updated;
          pass.push_back(program.seconds);
          bare.push_back(loop.seconds);
          look.push_back(looking.seconds);
          ratio.push_back(program.seconds / loop.seconds);
          look_ratio.push_back(program.seconds / looking.seconds);
        }
        double pass_s = Median(pass);
        double bare_s = Median(bare);
        std::printf("%9lld  %3d%%  %7lld  %7.3f  %7.3f  %6.3f  %6.3f  %9.2f  %9.2f  %10.0f\n",
                    static_cast<long long>(records), picked_percent,
                    static_cast<long long>(updated), pass_s, bare_s, Median(look), Median(read),
                    Median(ratio), Median(look_ratio), records / pass_s);
        std::fflush(stdout);
        fs::remove_all(base);
      }
    }
    veltra::bench::PrintRunAndUndoTable(base, sizes, {10, 98}, rounds,
                                        {veltra::bench::FileAccess::kPositioned});
    return 0;
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "bench_update_pass: %s\n", failure.what());
    return 1;
  }
}
