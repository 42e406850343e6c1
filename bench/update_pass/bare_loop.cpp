/*
 * Times the smallest loop that does the update pass's file work: read a user record, decide,
 * rewrite one byte. DecisionsOf prepares a run on the board folder and boils its tags down to a
 * table and a set of names before the clock starts, so the loop itself needs no program state. The
 * loop then walks the user file in place until a read comes up short, and the time it returns
 * includes the flush to disk.
 */
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

#include "bench_board.hpp"
#include "boardfiles/user_file.hpp"
#include "measured_loops.hpp"
#include "platform/dos_posix.hpp"
#include "platform/owned_descriptor.hpp"
#include "platform/scripted.hpp"

namespace veltra::bench {

namespace {

// What the pass decides per record, worked out before the loop: which stored protocol codes
// are tagged, and the tagged level names.
struct Decisions {
  std::array<bool, 256> code_tagged{};
  std::set<std::string, std::less<>> levels;
};

Decisions DecisionsOf(const std::filesystem::path& folder) {
  platform::ScriptedHost host;
  platform::Machine machine(host);
  platform::DosPosix dos({}, folder.string());
  Program program(machine, dos);
  PrepareRun(program);
  Decisions decisions;
  for (int code = 0; code < 256; ++code) {
    int index = ProtocolIndex(program.run, static_cast<std::uint8_t>(code));
    decisions.code_tagged[static_cast<std::size_t>(code)] =
        program.run.protocol_table[static_cast<std::size_t>(index)].tagged;
  }
  for (int e = 0; e <= program.run.last_level; ++e) {
    if (!program.run.level_tagged[static_cast<std::size_t>(e)]) continue;
    std::string_view line = program.run.level_list[static_cast<std::size_t>(e)];
    line.remove_prefix(4);
    line = line.substr(0, line.find_last_not_of(' ') + 1);
    decisions.levels.emplace(line);
  }
  return decisions;
}

// The view points into the caller's record buffer, so it holds until the next pread fills that
// buffer.
std::string_view Field(const char* record, std::size_t at, std::size_t room) {
  auto length = static_cast<std::uint8_t>(record[at]);
  if (length == 0 || length > room) return {};
  return {record + at + 1, length};
}

}  // namespace

LoopResult RunBareLoop(const std::filesystem::path& folder,
                       const std::filesystem::path& user_file) {
  Decisions decisions = DecisionsOf(folder);
  platform::OwnedDescriptor file(::open(user_file.c_str(), O_RDWR | O_CLOEXEC));
  if (!file) throw std::runtime_error("cannot open " + user_file.string());
  std::array<char, kRecordLength> record{};
  const char replacement = static_cast<char>(kReplacement);

  LoopResult result;
  auto started = std::chrono::steady_clock::now();
  // The first kRecordLength bytes are the header, so user 1 sits at offset 1024 and user 3 at
  // 3072.
  for (off_t offset = kRecordLength;; offset += kRecordLength) {
    if (::pread(file.get(), record.data(), record.size(), offset) != kRecordLength) break;
    if (record[0] != 0 || record[1] != 0 || record[2] != 0 || record[3] != 0) continue;
    if (Field(record.data(), 4, 25).empty()) continue;
    std::string_view level = Field(record.data(), 124, 10);
    if (level.empty()) continue;
    // The cast matters where char is signed: a stored 0xC8 would otherwise become index -56
    // instead of 200.
    if (!decisions.code_tagged[static_cast<std::uint8_t>(record[kProtocolCodeOffset])]) continue;
    if (decisions.levels.find(level) == decisions.levels.end()) continue;
    if (::pwrite(file.get(), &replacement, 1, offset + kProtocolCodeOffset) != 1) {
      throw std::runtime_error("write failed");
    }
    ++result.records_updated;
  }
  ::fsync(file.get());
  // The clock is read after fsync, so the cost of flushing the one-byte writes counts in the time.
  result.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return result;
}

}  // namespace veltra::bench
