#include "bench_board.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <string>

#include "board_sample.hpp"
#include "boardfiles/board_configuration.hpp"
#include "boardfiles/security_levels.hpp"
#include "frame/main_sequence.hpp"
#include "platform/owned_descriptor.hpp"

namespace veltra::bench {

namespace {

constexpr std::int64_t kDistinctUsers = 1000;

// Entries of the sorted level list: New User, Normal and Archive.
constexpr int kTaggedLevels[] = {1, 2, 7};
// UNKNOWN, Xmodem, Ymodem and the first external protocol, HS/Link.
constexpr int kTaggedProtocols[] = {0, 2, 4, 11};

}  // namespace

void WriteBenchBoard(const std::filesystem::path& folder, std::int64_t records) {
  std::filesystem::create_directories(folder);
  testing::Board board =
      testing::SampleBoard({.users = kDistinctUsers, .seed = 7, .record_length = kRecordLength});
  std::string stored = folder.string() + "/";
  board.WriteTo(folder);  // the configuration and levels; the user file is made again below
  std::string sample = board.UserFileBytes();

  std::ofstream out(folder / "ALLUSERS.DAT", std::ios::binary | std::ios::trunc);
  out.write(sample.data(), kRecordLength);  // the header
  for (std::int64_t n = 0; n < records; ++n) {
    std::size_t at = static_cast<std::size_t>(1 + n % kDistinctUsers) * kRecordLength;
    out.write(sample.data() + at, kRecordLength);
  }
  out.close();
  if (!out) throw std::runtime_error("cannot write the benchmark's user file");
}

void PrepareRun(Program& program) {
  StartUp(program);
  program.run.dos3_or_later = true;
  ReadBoardConfiguration(program);
  ReadSecurityLevels(program);
  RunState& run = program.run;
  for (int e : kTaggedLevels) {
    run.level_list[static_cast<std::size_t>(e)][1] = '\x04';  // the tag mark
    run.level_tagged[static_cast<std::size_t>(e)] = true;
    ++run.levels_tagged;
  }
  for (int k : kTaggedProtocols) run.protocol_table[static_cast<std::size_t>(k)].tagged = true;
  run.replacement_index = kReplacement;
}

void CopyBoardFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
  // On a disk the copy's own pages would otherwise be flushed by the commit at the end of
  // whichever loop runs on it, and be timed with it.
  platform::OwnedDescriptor copy(::open(to.c_str(), O_RDONLY | O_CLOEXEC));
  if (!copy || ::fsync(copy.get()) != 0) throw std::runtime_error("cannot flush " + to.string());
}

}  // namespace veltra::bench
