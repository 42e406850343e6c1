// bench_undo [--dir FOLDER] [--program VELTRA] [--first-version] [CHANGES...]: the memory and
// time of an undo, by the size of the
// journal it takes back. For each count (default 1 000 000 and 10 000 000) it writes a board in
// FOLDER (default /dev/shm) and a journal of that many changes, then runs the built program's
// `--undo JOURNAL --no-journal` in a child process and reports the child's maximum resident
// set and its time. Up to 1 000 000 changes the user file holds a record for each, every one
// holding the entry's user and new byte, so the undo restores them all; above that the file is
// sparse (10 000 000 records of 412 bytes would be 4 GB written): its records read as empty
// users holding byte 0, so the undo reads every entry and its record and restores none (each
// counted as changed since). The reader's memory does not depend on which. --first-version
// writes journals of the first version (no users, no blocks), which an older VELTRA (named by
// --program) can undo too, for the same work on both sides.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "boardfiles/user_file.hpp"
#include "journal/journal_format.hpp"
#include "journal/journal_writer.hpp"
#include "platform/journal_host.hpp"
#include "testkit/boards/board_builder.hpp"

namespace {

namespace fs = std::filesystem;
namespace layout = veltra::testkit::board_layout;

constexpr std::int64_t kLength = 412;
constexpr std::int64_t kWrittenRecordsUpTo = 1'000'000;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "bench_undo: %s\n", what.c_str());
  std::exit(1);
}

std::string UserName(std::int64_t n) {
  return "USER " + std::to_string(n);
}

// ALLUSERS.DAT of `records` records: each named, of level Normal, holding protocol 9; or,
// sparse, a header and nothing else before the end.
void WriteUserFile(const fs::path& file, std::int64_t records, bool sparse) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  std::string record(kLength, '\0');
  record[layout::kHeaderRecordLength] = static_cast<char>(kLength & 0xFF);
  record[layout::kHeaderRecordLength + 1] = static_cast<char>(kLength >> 8);
  out.write(record.data(), kLength);
  if (!sparse) {
    for (std::int64_t n = 1; n <= records; ++n) {
      std::string name = UserName(n);
      record.assign(kLength, '\0');
      record[layout::kUserNameField] = static_cast<char>(name.size());
      record.replace(layout::kUserNameField + 1, name.size(), name);
      record[layout::kUserLevelField] = 6;
      record.replace(layout::kUserLevelField + 1, 6, "Normal");
      record[veltra::kProtocolCodeOffset] = 9;
      out.write(record.data(), kLength);
    }
  }
  out.close();
  if (sparse) fs::resize_file(file, static_cast<std::uintmax_t>((records + 1) * kLength));
}

// A journal of the first version: its header, then one entry a change.
void WriteFirstVersionJournal(const fs::path& path, veltra::journal::JournalHeader header,
                              std::int64_t changes) {
  header.version = 1;
  veltra::journal::EncodedHeader encoded = veltra::journal::EncodeHeader(header);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(encoded.text.data(), static_cast<std::streamsize>(encoded.text.size()));
  veltra::journal::EncodedItem item{};
  for (std::int64_t n = 1; n <= changes; ++n) {
    veltra::journal::EncodeEntry(item, {n, veltra::ProtocolByteOffset(n, kLength), 2, 9},
                                 static_cast<std::uint32_t>(n), encoded.seed, 1);
    out.write(item.data(), static_cast<std::streamsize>(item.size()));
  }
  if (!out) Fail("cannot write the journal");
}

// A journal of a run that changed every record from protocol 2 to 9, ran to its end.
void WriteJournal(const fs::path& path, const fs::path& user_file, const fs::path& board,
                  std::int64_t changes, bool sparse, bool first_version) {
  veltra::platform::JournalHost& host = veltra::platform::SystemJournalHost();
  auto identity = host.IdentityOf(user_file.string());
  if (!identity) Fail("no user file");
  veltra::journal::JournalHeader header;
  header.sequence = 1;
  header.user_file = user_file.string();
  header.board = board.string();
  header.size = identity->size;
  header.device = identity->device;
  header.inode = identity->inode;
  header.record_length = kLength;
  header.levels = {"Normal"};
  header.protocols = {"X"};
  header.replacement = "Z Zmodem";
  for (std::size_t i = 0; i < header.user_key.size(); ++i) {
    header.user_key[i] = static_cast<std::uint8_t>(i * 37 + 11);
  }
  fs::remove(path);
  if (first_version) return WriteFirstVersionJournal(path, header, changes);
  std::string problem;
  auto writer = veltra::journal::CreateJournal(host, path.string(), header, problem);
  if (!writer) Fail(problem);
  const std::uint64_t empty = *veltra::journal::UserCheck(header, "");
  for (std::int64_t n = 1; n <= changes; ++n) {
    std::uint64_t user = sparse ? empty : *veltra::journal::UserCheck(header, UserName(n));
    if (writer->Note({n, veltra::ProtocolByteOffset(n, kLength), 2, 9, user, std::nullopt}) != 0) {
      Fail("cannot write the journal");
    }
  }
  if (writer->Complete() != 0 || writer->Finish() != 0) Fail("cannot end the journal");
}

struct Measured {
  double seconds;
  long max_rss_kb;
  int status;
};

Measured RunUndo(const std::string& program, const fs::path& board, const fs::path& journal,
                 const fs::path& state) {
  auto start = std::chrono::steady_clock::now();
  pid_t child = ::fork();
  if (child == 0) {
    std::string state_variable = "XDG_STATE_HOME=" + state.string();
    char* environment[] = {state_variable.data(), nullptr};
    std::string board_text = board.string();
    std::string journal_text = journal.string();
    const char* arguments[] = {
        program.c_str(), "--board", board_text.c_str(), "--undo", journal_text.c_str(),
        "--no-journal",  nullptr};
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::execve(program.c_str(), const_cast<char* const*>(arguments), environment);
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return {seconds, usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

}  // namespace

int main(int argc, char** argv) {
  fs::path folder = "/dev/shm";
  std::string program = VELTRA_PROGRAM;
  bool first_version = false;
  std::vector<std::int64_t> counts;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument == "--dir" && i + 1 < argc) {
      folder = argv[++i];
    } else if (argument == "--program" && i + 1 < argc) {
      program = argv[++i];
    } else if (argument == "--first-version") {
      first_version = true;
    } else {
      counts.push_back(std::atoll(argv[i]));
    }
  }
  if (counts.empty()) counts = {1'000'000, 10'000'000};
  fs::path board = folder / ("bench-undo-" + std::to_string(::getpid()));
  fs::create_directories(board);
  veltra::testkit::Board sample;
  sample.AddLevel(10, "Normal");
  fs::path user_file = sample.WriteTo(board);
  std::printf("| Changes | User file | Restored | Undo s | Undo max RSS | Journal |\n");
  std::printf("|---:|---|---:|---:|---:|---:|\n");
  for (std::int64_t changes : counts) {
    bool sparse = changes > kWrittenRecordsUpTo;
    WriteUserFile(user_file, changes, sparse);
    fs::path journal = board / "state" / "bench.vjournal";
    fs::create_directories(journal.parent_path());
    WriteJournal(journal, user_file, board, changes, sparse, first_version);
    Measured undo = RunUndo(program, board, journal, board / "state");
    if (undo.status != 0) Fail("the undo ended with status " + std::to_string(undo.status));
    std::printf("| %lld | %s | %s | %.2f | %.1f MB | %.0f MB |\n", static_cast<long long>(changes),
                sparse ? "sparse" : "written", sparse ? "0 (changed since)" : "all", undo.seconds,
                undo.max_rss_kb / 1024.0, static_cast<double>(fs::file_size(journal)) / 1e6);
    std::fflush(stdout);
  }
  fs::remove_all(board);
  return 0;
}
