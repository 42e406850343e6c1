// bench_update_pass [--dir FOLDER] [--no-journal | --paired] [--rounds N] [--picked P,...]
// [--process | --runs] [--sparse] [RECORDS...]:
// the program's update pass over user files of 10 000, 100 000 and 1 000 000 records of
// 1 024 bytes (or the counts given), of which 10 and 98 in a hundred (or the shares given) are
// rewritten, side by side with a bare loop of the same reads and one-byte writes over a copy
// of the same file, and with a cat-style read of the file. Each loop runs in a child process
// of its own, so that its peak memory (max RSS) is its alone. The files go to /dev/shm when
// it exists, so that the disk does not hide the program's cost. The pass keeps its journal,
// as a run of the program does, unless --no-journal says otherwise.
//
// Every round runs the three loops on fresh copies of one file; the ratios are taken round by
// round and the figures are the medians of the rounds. With --paired, every round instead runs
// the pass with the journal and without it (in alternating order) and the bare loop.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "bench_board.hpp"
#include "command_runs.hpp"
#include "end_to_end.hpp"
#include "measured_loops.hpp"
#include "whole_process.hpp"

namespace {

namespace fs = std::filesystem;
using veltra::bench::LoopResult;

struct ChildResult {
  LoopResult loop;
  long max_rss_kb = 0;
};

struct Settings {
  fs::path where;
  bool journal = false;
  int rounds = 5;
  std::vector<int> picked_percents = {10, 98};
  std::vector<std::int64_t> sizes = {10'000, 100'000, 1'000'000};
  bool end_to_end = true;
  bool paired = false;
  bool process = false;  // the built program as whole processes: the batch run and its undo
  bool runs = false;     // the batch run and its undo in this process, mapped and positioned
  bool sparse =
      false;  // the records not picked left as holes: a file of 10 GB and a fraction of it
};

// Runs this program again as `bench_update_pass --child KIND FOLDER FILE JOURNAL` and reads
// back the line it prints.
ChildResult RunChild(const std::string& kind, const fs::path& folder, const fs::path& file,
                     bool journal) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) throw std::runtime_error("pipe");
  pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork");
  if (child == 0) {
    ::dup2(pipe_ends[1], STDOUT_FILENO);
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
    ::execl("/proc/self/exe", "bench_update_pass", "--child", kind.c_str(), folder.c_str(),
            file.c_str(), journal ? "1" : "0", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipe_ends[1]);
  std::string line;
  char buffer[256];
  for (ssize_t got; (got = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
    line.append(buffer, static_cast<std::size_t>(got));
  ::close(pipe_ends[0]);
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  ChildResult result;
  long long instructions = -1;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      std::sscanf(line.c_str(), "%lf %lld %zu %lld", &result.loop.seconds,
                  reinterpret_cast<long long*>(&result.loop.records_updated),
                  &result.loop.terminal_bytes, &instructions) != 4) {
    throw std::runtime_error("the " + kind + " child failed");
  }
  result.loop.instructions = instructions;
  result.max_rss_kb = usage.ru_maxrss;
  return result;
}

int ChildMain(const std::string& kind, const fs::path& folder, const fs::path& file, bool journal) {
  LoopResult result = kind == "pass"     ? veltra::bench::RunProgramPass(folder, journal)
                      : kind == "batch"  ? veltra::bench::RunProgramPass(folder, journal, true)
                      : kind == "mapped" ? veltra::bench::RunMappedLoop(folder, file)
                      : kind == "bare"   ? veltra::bench::RunBareLoop(folder, file)
                                         : veltra::bench::RunSequentialRead(file);
  std::printf("%.6f %lld %zu %lld\n", result.seconds,
              static_cast<long long>(result.records_updated), result.terminal_bytes,
              static_cast<long long>(result.instructions));
  return 0;
}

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

template <typename T>
T Median(std::vector<T> values) {
  std::sort(values.begin(), values.end());
  std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The bench board in `base`/board, its user file moved aside as the master every round copies.
std::pair<fs::path, fs::path> WriteMaster(const fs::path& base, std::int64_t records,
                                          int picked_percent, bool sparse = false) {
  fs::path board = base / "board";
  fs::path master = base / "master.dat";
  veltra::bench::WriteBenchBoard(board, records, picked_percent, sparse);
  fs::rename(board / "ALLUSERS.DAT", master);
  return {board, master};
}

// Instructions per record of a loop, or -1 where they could not be counted.
double PerRecord(const ChildResult& result, std::int64_t records) {
  return result.loop.instructions < 0 ? -1.0
                                      : static_cast<double>(result.loop.instructions) / records;
}

// The loops of one round, each on a fresh copy of the master read once before it is timed.
struct Round {
  ChildResult batch, interactive, mapped, bare, cat;
};

Round MeasureRound(const Settings& settings, const fs::path& board, const fs::path& master,
                   const fs::path& copy) {
  auto fresh = [&](const fs::path& file) {
    veltra::bench::CopyBoardFile(master, file);
    // Warm: the first read of a fresh copy costs several times the next (on tmpfs too), and
    // would burden whichever loop came first to each file.
    veltra::bench::RunSequentialRead(file);
    fs::remove(veltra::bench::JournalFile(board));
  };
  const fs::path user_file = board / "ALLUSERS.DAT";
  Round round;
  fresh(copy);
  round.cat = RunChild("cat", board, copy, false);
  round.mapped = RunChild("mapped", board, copy, false);
  fresh(copy);
  round.bare = RunChild("bare", board, copy, false);
  fresh(user_file);
  round.interactive = RunChild("pass", board, user_file, settings.journal);
  if (!SameBytes(copy, user_file)) throw std::runtime_error("the pass and the loops differ");
  fresh(user_file);
  round.batch = RunChild("batch", board, user_file, settings.journal);
  if (!SameBytes(copy, user_file)) throw std::runtime_error("the pass and the loops differ");
  for (const ChildResult* loop : {&round.interactive, &round.mapped, &round.bare}) {
    if (loop->loop.records_updated != round.batch.loop.records_updated) {
      throw std::runtime_error("the pass and the loops changed different counts");
    }
  }
  return round;
}

void Measure(const Settings& settings, const fs::path& base, std::int64_t records,
             int picked_percent) {
  const auto [board, master] = WriteMaster(base, records, picked_percent, settings.sparse);
  const fs::path copy = base / "loop.dat";
  std::vector<double> batch_s, inter_s, mapped_s, bare_s, cat_s, to_mapped, inter_to_batch, to_bare,
      to_cat, batch_ins, mapped_ins;
  long batch_rss = 0, inter_rss = 0, mapped_rss = 0;
  std::int64_t updated = 0;
  for (int r = 0; r < settings.rounds; ++r) {
    Round round = MeasureRound(settings, board, master, copy);
    const double batch = round.batch.loop.seconds;
    updated = round.batch.loop.records_updated;
    batch_s.push_back(batch);
    inter_s.push_back(round.interactive.loop.seconds);
    mapped_s.push_back(round.mapped.loop.seconds);
    bare_s.push_back(round.bare.loop.seconds);
    cat_s.push_back(round.cat.loop.seconds);
    to_mapped.push_back(batch / round.mapped.loop.seconds);
    inter_to_batch.push_back(round.interactive.loop.seconds / batch);
    to_bare.push_back(batch / round.bare.loop.seconds);
    to_cat.push_back(batch / round.cat.loop.seconds);
    batch_ins.push_back(PerRecord(round.batch, records));
    mapped_ins.push_back(PerRecord(round.mapped, records));
    batch_rss = std::max(batch_rss, round.batch.max_rss_kb);
    inter_rss = std::max(inter_rss, round.interactive.max_rss_kb);
    mapped_rss = std::max(mapped_rss, round.mapped.max_rss_kb);
  }
  std::printf(
      "%9lld %3d%% %8lld %7.3f %7.3f %7.3f %7.3f %7.3f %6.2f %6.2f %6.2f %6.2f %6.1f %6.1f %6.1f "
      "%7.0f %7.0f\n",
      static_cast<long long>(records), picked_percent, static_cast<long long>(updated),
      Median(batch_s), Median(inter_s), Median(mapped_s), Median(bare_s), Median(cat_s),
      Median(to_mapped), Median(inter_to_batch), Median(to_bare), Median(to_cat),
      batch_rss / 1024.0, inter_rss / 1024.0, mapped_rss / 1024.0, Median(batch_ins),
      Median(mapped_ins));
  std::fflush(stdout);
  fs::remove_all(base);
}

// One round of the whole-process table: cat and the mapped loop on a fresh copy, then the
// built program's batch run on a fresh user file (its journal in a state folder beside the
// board) and the undo of that journal; the batch run must leave what the mapped loop left and
// the undo what was there before.
struct ProcessRound {
  ChildResult cat, mapped;
  veltra::bench::ProcessResult batch, undo;
  std::uintmax_t journal_bytes = 0;
};

ProcessRound MeasureProcessRound(const fs::path& base, const fs::path& board,
                                 const fs::path& master, const std::vector<std::string>& words) {
  const fs::path copy = base / "loop.dat";
  const fs::path user_file = board / "ALLUSERS.DAT";
  const fs::path state = base / "state";
  auto fresh = [&](const fs::path& file) {
    veltra::bench::CopyBoardFile(master, file);
    veltra::bench::RunSequentialRead(file);
  };
  ProcessRound round;
  fresh(copy);
  round.cat = RunChild("cat", board, copy, false);
  round.mapped = RunChild("mapped", board, copy, false);
  fresh(user_file);
  fs::remove_all(state);
  std::vector<std::string> batch{"--board", board.string()};
  batch.insert(batch.end(), words.begin(), words.end());
  round.batch = veltra::bench::RunProgramProcess(batch, state);
  if (!SameBytes(copy, user_file)) throw std::runtime_error("the batch run and the loop differ");
  const fs::path journal = veltra::bench::NewestJournal(state);
  round.journal_bytes = fs::file_size(journal);
  round.undo = veltra::bench::RunProgramProcess(
      {"--board", board.string(), "--undo", journal.string()}, state);
  if (!SameBytes(master, user_file)) throw std::runtime_error("the undo left another file");
  return round;
}

void MeasureProcess(const Settings& settings, const fs::path& base, std::int64_t records,
                    int picked_percent) {
  const auto [board, master] = WriteMaster(base, records, picked_percent, settings.sparse);
  const std::vector<std::string> words = veltra::bench::BatchWords(board);
  std::vector<double> batch_s, undo_s, mapped_s, cat_s, to_mapped, to_cat, journal_per_change;
  long batch_rss = 0, undo_rss = 0;
  std::int64_t updated = 0;
  for (int r = 0; r < settings.rounds; ++r) {
    ProcessRound round = MeasureProcessRound(base, board, master, words);
    updated = round.mapped.loop.records_updated;
    batch_s.push_back(round.batch.seconds);
    undo_s.push_back(round.undo.seconds);
    mapped_s.push_back(round.mapped.loop.seconds);
    cat_s.push_back(round.cat.loop.seconds);
    to_mapped.push_back(round.batch.seconds / round.mapped.loop.seconds);
    to_cat.push_back(round.batch.seconds / round.cat.loop.seconds);
    journal_per_change.push_back(static_cast<double>(round.journal_bytes) /
                                 static_cast<double>(std::max<std::int64_t>(1, updated)));
    batch_rss = std::max(batch_rss, round.batch.max_rss_kb);
    undo_rss = std::max(undo_rss, round.undo.max_rss_kb);
  }
  std::printf("%9lld %3d%% %8lld %7.3f %7.3f %7.3f %7.3f %6.2f %6.2f %6.1f %6.1f %7.2f\n",
              static_cast<long long>(records), picked_percent, static_cast<long long>(updated),
              Median(batch_s), Median(mapped_s), Median(cat_s), Median(undo_s), Median(to_mapped),
              Median(to_cat), batch_rss / 1024.0, undo_rss / 1024.0, Median(journal_per_change));
  std::fflush(stdout);
  fs::remove_all(base);
}

// The journal's cost within the pass: in every round the pass runs once with the journal and
// once without, on fresh copies of the same file, the order swapped from round to round so
// that neither side always comes first on a loaded machine; the bare loop runs in the same
// round. Both passes are timed alike, from the start of the pass to the commit's return.
void MeasurePaired(const Settings& settings, const fs::path& base, std::int64_t records,
                   int picked_percent) {
  const auto [board, master] = WriteMaster(base, records, picked_percent);
  fs::path bare_copy = base / "bare.dat";

  std::vector<double> with_seconds, without_seconds, bare_seconds, with_to_without, with_to_bare,
      without_to_bare;
  std::int64_t updated = 0;
  for (int round = 0; round < settings.rounds; ++round) {
    veltra::bench::CopyBoardFile(master, board / "ALLUSERS.DAT");
    veltra::bench::CopyBoardFile(master, bare_copy);
    veltra::bench::RunSequentialRead(board / "ALLUSERS.DAT");
    veltra::bench::RunSequentialRead(bare_copy);
    ChildResult bare = RunChild("bare", board, bare_copy, false);
    auto pass = [&](bool journal) {
      fs::remove(veltra::bench::JournalFile(board));
      ChildResult result = RunChild("pass", board, board / "ALLUSERS.DAT", journal);
      if (!SameBytes(bare_copy, board / "ALLUSERS.DAT") ||
          result.loop.records_updated != bare.loop.records_updated) {
        throw std::runtime_error("the pass and the bare loop left different files");
      }
      if (journal != fs::exists(veltra::bench::JournalFile(board))) {
        throw std::runtime_error("the journal was not kept as asked");
      }
      // The next pass starts from the same file as this one did.
      veltra::bench::CopyBoardFile(master, board / "ALLUSERS.DAT");
      veltra::bench::RunSequentialRead(board / "ALLUSERS.DAT");
      return result;
    };
    const bool journal_first = round % 2 == 0;
    ChildResult first = pass(journal_first);
    ChildResult second = pass(!journal_first);
    const ChildResult& with = journal_first ? first : second;
    const ChildResult& without = journal_first ? second : first;
    updated = with.loop.records_updated;
    with_seconds.push_back(with.loop.seconds);
    without_seconds.push_back(without.loop.seconds);
    bare_seconds.push_back(bare.loop.seconds);
    with_to_without.push_back(with.loop.seconds / without.loop.seconds);
    with_to_bare.push_back(with.loop.seconds / bare.loop.seconds);
    without_to_bare.push_back(without.loop.seconds / bare.loop.seconds);
  }
  std::printf("%9lld  %3d%%  %8lld  %8.3f  %8.3f  %8.3f  %7.3f  %7.2f  %7.2f\n",
              static_cast<long long>(records), picked_percent, static_cast<long long>(updated),
              Median(with_seconds), Median(without_seconds), Median(bare_seconds),
              Median(with_to_without), Median(with_to_bare), Median(without_to_bare));
  std::fflush(stdout);
  fs::remove_all(base);
}

// One timed run of the built program on a fresh copy of the board, warm in the page cache.
// The keys go in as an operator types them; on a loaded machine one may come before the list
// waits for it and be dropped, which shows in the count: the run is made again.
veltra::bench::EndToEndResult EndToEndRound(const fs::path& board, const fs::path& master,
                                            const Settings& settings, std::int64_t expected) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    veltra::bench::CopyBoardFile(master, board / "ALLUSERS.DAT");
    veltra::bench::RunSequentialRead(board / "ALLUSERS.DAT");
    std::filesystem::remove(veltra::bench::JournalFile(board));
    try {
      veltra::bench::EndToEndResult run = veltra::bench::RunEndToEnd(board, settings.journal);
      if (run.records_updated == expected) return run;
    } catch (const std::runtime_error&) {
    }
  }
  throw std::runtime_error("the end-to-end run failed four times");
}

void MeasureEndToEnd(const Settings& settings, const fs::path& base) {
  std::printf(
      "\nthe built program in a pseudo-terminal, from the replacement key to the "
      "completion line; median of %d runs\n",
      settings.rounds);
  std::printf("  records  picked  updated   seconds  records/s  terminal bytes\n");
  for (std::int64_t records : settings.sizes) {
    for (int picked_percent : settings.picked_percents) {
      fs::path board = base / "board";
      veltra::bench::WriteBenchBoard(board, records, picked_percent);
      fs::path master = base / "master.dat";
      fs::copy_file(board / "ALLUSERS.DAT", master);
      std::vector<double> seconds;
      std::vector<std::size_t> bytes;
      std::int64_t updated = 0;
      for (int round = 0; round < settings.rounds; ++round) {
        const veltra::bench::EndToEndResult run =
            EndToEndRound(board, master, settings, records / 100 * picked_percent);
        seconds.push_back(run.seconds);
        bytes.push_back(run.terminal_bytes);
        updated = run.records_updated;
      }
      double median = Median(seconds);
      std::printf("%9lld  %5d%%  %7lld  %8.3f  %9.0f  %14zu\n", static_cast<long long>(records),
                  picked_percent, static_cast<long long>(updated), median, records / median,
                  Median(bytes));
      std::fflush(stdout);
      fs::remove_all(base);
    }
  }
}

std::vector<int> Percents(const std::string& list) {
  std::vector<int> percents;
  for (std::size_t at = 0; at < list.size();) {
    std::size_t comma = list.find(',', at);
    percents.push_back(std::stoi(list.substr(at, comma - at)));
    at = comma == std::string::npos ? list.size() : comma + 1;
  }
  return percents;
}

// The settings the command line gives, from argument 1 on.
Settings ParseSettings(int argc, char** argv) {
  Settings settings;
  settings.where = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  std::vector<std::int64_t> sizes;
  settings.journal = true;  // as the program runs unless told otherwise
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument == "--dir" && i + 1 < argc) {
      settings.where = fs::absolute(argv[++i]);
    } else if (argument == "--no-journal") {
      settings.journal = false;
    } else if (argument == "--rounds" && i + 1 < argc) {
      settings.rounds = std::max(1, std::stoi(argv[++i]));
    } else if (argument == "--picked" && i + 1 < argc) {
      settings.picked_percents = Percents(argv[++i]);
    } else if (argument == "--paired") {
      settings.paired = true;
    } else if (argument == "--runs") {
      settings.runs = true;
    } else if (argument == "--process") {
      settings.process = true;
    } else if (argument == "--sparse") {
      settings.sparse = true;
    } else if (argument == "--no-end-to-end") {
      settings.end_to_end = false;
    } else {
      sizes.push_back(std::stoll(argument));
    }
  }
  if (!sizes.empty()) settings.sizes = sizes;
  return settings;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 6 && std::string(argv[1]) == "--child") {
      return ChildMain(argv[2], argv[3], argv[4], std::string(argv[5]) == "1");
    }
    // The board alone, to run a loop by hand (under a profiler): --child pass FOLDER - 0.
    if (argc == 5 && std::string(argv[1]) == "--write-board") {
      veltra::bench::WriteBenchBoard(argv[2], std::stoll(argv[3]), std::stoi(argv[4]));
      return 0;
    }
    // The batch words of the benchmark's selection for the board in DIR, one a line.
    if (argc == 3 && std::string(argv[1]) == "--batch-words") {
      for (const std::string& word : veltra::bench::BatchWords(argv[2])) {
        std::printf("%s\n", word.c_str());
      }
      return 0;
    }
    Settings settings = ParseSettings(argc, argv);
    fs::path base = settings.where / ("veltra-bench-" + std::to_string(::getpid()));
    if (settings.paired) {
      std::printf(
          "user files of 1024-byte records in %s; the pass with the journal and without, "
          "alternating; medians of %d rounds\n",
          settings.where.c_str(), settings.rounds);
      std::printf(
          "  records  pick   updated  with j s   no j s    bare s  with/no  with/bare  "
          "no/bare\n");
      for (std::int64_t records : settings.sizes) {
        for (int picked_percent : settings.picked_percents) {
          MeasurePaired(settings, base, records, picked_percent);
        }
      }
      return 0;
    }
    if (settings.runs) {
      std::printf("user files of 1024-byte records in %s\n", settings.where.c_str());
      veltra::bench::PrintRunAndUndoTable(
          base, settings.sizes, settings.picked_percents, settings.rounds,
          {veltra::bench::FileAccess::kHostChoice, veltra::bench::FileAccess::kPositioned});
      return 0;
    }
    if (settings.process) {
      std::printf(
          "user files of 1024-byte records in %s%s; the built program as whole processes, "
          "journals in a state folder beside the board; medians of %d rounds\n",
          settings.where.c_str(), settings.sparse ? " (sparse)" : "", settings.rounds);
      std::printf(
          "  records pick  updated batch s  mapped   cat s  undo s  b/map  b/cat   b MB   u MB "
          "journal B/change\n");
      for (std::int64_t records : settings.sizes) {
        for (int picked_percent : settings.picked_percents) {
          MeasureProcess(settings, base, records, picked_percent);
        }
      }
      return 0;
    }
    std::printf("user files of 1024-byte records in %s%s; journal %s; medians of %d rounds\n",
                settings.where.c_str(), settings.sparse ? " (sparse)" : "",
                settings.journal ? "on" : "off", settings.rounds);
    std::printf(
        "  records pick  updated batch s inter s  mapped  pread s   cat s b/map  i/b    b/pread "
        "b/cat  b MB   i MB  map MB  b ins/r map ins/r\n");
    for (std::int64_t records : settings.sizes) {
      for (int picked_percent : settings.picked_percents) {
        Measure(settings, base, records, picked_percent);
      }
    }
    if (settings.end_to_end) MeasureEndToEnd(settings, base);
    return 0;
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "bench_update_pass: %s\n", failure.what());
    return 1;
  }
}
