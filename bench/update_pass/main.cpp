// bench_update_pass [--dir FOLDER] [RECORDS...]: the program's update pass over user files of
// 10 000, 100 000 and 1 000 000 records of 1 024 bytes (or the counts given), side by side
// with a bare loop of the same reads and one-byte writes over a copy of the same file. Each
// loop runs in a child process of its own, so that its peak memory (max RSS) is its alone.
// The files go to /dev/shm when it exists, so that the disk does not hide the program's cost.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_board.hpp"
#include "measured_loops.hpp"

namespace {

namespace fs = std::filesystem;
using veltra::bench::LoopResult;

constexpr int kRounds = 3;

struct ChildResult {
  LoopResult loop;
  long max_rss_kb = 0;
};

// Runs this program again as `bench_update_pass --child KIND FOLDER FILE` and reads back
// the line it prints.
ChildResult RunChild(const std::string& kind, const fs::path& folder, const fs::path& file) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) throw std::runtime_error("pipe");
  pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork");
  // A failed exec ends in _exit, which drops the child's copy of any stdout text the parent had
  // not flushed; exit would send it into the pipe, where the result line is expected.
  if (child == 0) {
    ::dup2(pipe_ends[1], STDOUT_FILENO);
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
    ::execl("/proc/self/exe", "bench_update_pass", "--child", kind.c_str(), folder.c_str(),
            file.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipe_ends[1]);
  std::string line;
  char buffer[256];
  // The loop ends when the child exits, because the parent has closed its own write end above;
  // with that end open the read would block for good.
  for (ssize_t got; (got = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
    line.append(buffer, static_cast<std::size_t>(got));
  ::close(pipe_ends[0]);
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  ChildResult result;
  // A signal, a non-zero status (127 from a failed exec, 1 from an exception in the child) and a
  // line short of three numbers all count as failure.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      std::sscanf(line.c_str(), "%lf %lld %zu", &result.loop.seconds,
                  reinterpret_cast<long long*>(&result.loop.records_updated),
                  &result.loop.terminal_bytes) != 3) {
    throw std::runtime_error("the " + kind + " child failed");
  }
  result.max_rss_kb = usage.ru_maxrss;
  return result;
}

// Any kind but "pass" runs the bare loop. The pass is given the folder alone, the bare loop the
// file too. The order of the three printed numbers must match the sscanf in RunChild.
int ChildMain(const std::string& kind, const fs::path& folder, const fs::path& file) {
  LoopResult result = kind == "pass" ? veltra::bench::RunProgramPass(folder)
                                     : veltra::bench::RunBareLoop(folder, file);
  std::printf("%.6f %lld %zu\n", result.seconds, static_cast<long long>(result.records_updated),
              result.terminal_bytes);
  return 0;
}

// Compares blocks of 1 MiB: a file of 10 000 records, 10 241 024 bytes with its header, takes nine
// full blocks and a short tenth that sets eof. Different lengths show as different gcounts. A file
// that cannot be opened skips the loop without eof, so the answer is false.
bool SameBytes(const fs::path& a, const fs::path& b) {
  std::ifstream first(a, std::ios::binary);
  std::ifstream second(b, std::ios::binary);
  std::vector<char> x(1 << 20);
  std::vector<char> y(1 << 20);
  while (first && second) {
    first.read(x.data(), static_cast<std::streamsize>(x.size()));
    second.read(y.data(), static_cast<std::streamsize>(y.size()));
    if (first.gcount() != second.gcount() ||
        !std::equal(x.begin(), x.begin() + first.gcount(), y.begin())) {
      return false;
    }
  }
  return first.eof() && second.eof();
}

void Measure(const fs::path& base, std::int64_t records) {
  fs::path board = base / "board";
  fs::path master = base / "master.dat";
  fs::path bare_copy = base / "bare.dat";
  veltra::bench::WriteBenchBoard(board, records);
  fs::rename(board / "ALLUSERS.DAT", master);

  ChildResult best_pass;
  ChildResult best_bare;
  for (int round = 0; round < kRounds; ++round) {
    // Both loops rewrite their file in place, so each round needs new copies of the master.
    veltra::bench::CopyBoardFile(master, board / "ALLUSERS.DAT");
    veltra::bench::CopyBoardFile(master, bare_copy);
    ChildResult bare = RunChild("bare", board, bare_copy);
    ChildResult pass = RunChild("pass", board, board / "ALLUSERS.DAT");
    if (!SameBytes(bare_copy, board / "ALLUSERS.DAT") ||
        bare.loop.records_updated != pass.loop.records_updated) {
      throw std::runtime_error("the pass and the bare loop left different files");
    }
    // Round 0 is taken as it is, so the default-built results are never compared. The two bests
    // may come from different rounds, and the memory figures go with the fastest round, not the
    // largest peak.
    if (round == 0 || pass.loop.seconds < best_pass.loop.seconds) best_pass = pass;
    if (round == 0 || bare.loop.seconds < best_bare.loop.seconds) best_bare = bare;
  }
  // A ratio above 1 means the pass is slower: 1 000 000 records in 0.5 s against 0.4 s print
  // 2000000, 2500000 and 1.25.
  std::printf(
      "%9lld  %8lld  %12.0f  %12.0f  %6.2f  %9.1f  %9.1f  %8zu\n", static_cast<long long>(records),
      static_cast<long long>(best_pass.loop.records_updated), records / best_pass.loop.seconds,
      records / best_bare.loop.seconds, best_pass.loop.seconds / best_bare.loop.seconds,
      best_pass.max_rss_kb / 1024.0, best_bare.max_rss_kb / 1024.0, best_pass.loop.terminal_bytes);
  std::fflush(stdout);
  fs::remove_all(base);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    // This has to come before the other arguments are read: in a child, "--child" would go to
    // stoll and throw.
    if (argc == 5 && std::string(argv[1]) == "--child") return ChildMain(argv[2], argv[3], argv[4]);
    fs::path where =
        fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::vector<std::int64_t> sizes;
    for (int i = 1; i < argc; ++i) {
      std::string argument = argv[i];
      if (argument == "--dir" && i + 1 < argc) {
        where = argv[++i];
      } else {
        // A --dir with nothing after it lands here too; stoll throws on it and the run ends with
        // status 1.
        sizes.push_back(std::stoll(argument));
      }
    }
    if (sizes.empty()) sizes = {10'000, 100'000, 1'000'000};
    fs::path base = where / ("veltra-bench-" + std::to_string(::getpid()));
    std::printf("user files of 1024-byte records in %s; best of %d rounds\n", where.c_str(),
                kRounds);
    std::printf(
        "  records   updated   pass rec/s    bare rec/s   ratio  pass MB    bare MB   term "
        "bytes\n");
    for (std::int64_t records : sizes) Measure(base, records);
    return 0;
  } catch (const std::exception& failure) {
    // A failing child reports here on the stderr it shares with the parent, which then adds its
    // own line and stops.
    std::fprintf(stderr, "bench_update_pass: %s\n", failure.what());
    return 1;
  }
}
