/*
 * Builds a user file of a chosen size from a small sample board, and fixes the selection that
 * decides which of its records get rewritten. PrepareRun loads a board into a Program and tags the
 * entries the constants below index. DecisionsOf and BatchWords each run it on a fresh Program,
 * one to reduce the result to two lookups, the other to spell it as command-line words.
 * WriteBenchBoard sorts the sample's records by those lookups and deals them out in the wanted
 * share; it must write the configuration first, as PrepareRun reads it from the folder.
 */
#include "bench_board.hpp"

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/main_sequence.hpp"
#include "boardfiles/board_configuration.hpp"
#include "boardfiles/security_levels.hpp"
#include "boardfiles/user_file.hpp"
#include "platform/host_dos.hpp"
#include "testkit/boards/board_sample.hpp"
#include "testkit/scripted.hpp"

namespace veltra::bench {

namespace {

constexpr std::int64_t kDistinctUsers = 1000;

// Entries of the sorted level list: New User, Normal and Archive.
constexpr int kTaggedLevels[] = {1, 2, 7};
// UNKNOWN, Xmodem, Ymodem and the first external protocol, HS/Link.
constexpr int kTaggedProtocols[] = {0, 2, 4, 11};

}  // namespace

std::string_view Field(const char* record, std::size_t at, std::size_t room) {
  auto length = static_cast<std::uint8_t>(record[at]);
  if (length == 0 || length > room) return {};
  return {record + at + 1, length};
}

// An all-zero record passes the test of the first four bytes but fails at its empty name, so the
// holes of a sparse board count as not picked.
bool Decisions::Picks(const char* record) const {
  if (record[0] != 0 || record[1] != 0 || record[2] != 0 || record[3] != 0) return false;
  if (Field(record, 4, 25).empty()) return false;
  std::string_view level = Field(record, 124, 10);
  if (level.empty()) return false;
  // Without the cast a code of 200 would be -56 where char is signed, and index outside the table.
  if (!code_tagged[static_cast<std::uint8_t>(record[kProtocolCodeOffset])]) return false;
  return levels.find(level) != levels.end();
}

Decisions DecisionsOf(const std::filesystem::path& folder) {
  platform::ScriptedHost host;
  platform::Machine machine(host);
  platform::HostDos dos({}, folder.string());
  Program program(machine, dos);
  PrepareRun(program);
  Decisions decisions;
  for (int code = 0; code < 256; ++code) {
    int index = ProtocolIndex(program.run, static_cast<std::uint8_t>(code));
    decisions.code_tagged[static_cast<std::size_t>(code)] =
        program.run.protocol_table[static_cast<std::size_t>(index)].tagged;
  }
  for (int e = 0; e <= program.run.last_level; ++e) {
    if (!program.selection.level_tagged[static_cast<std::size_t>(e)]) continue;
    std::string_view line = program.run.level_list[static_cast<std::size_t>(e)];
    // The tag mark PrepareRun sets lies within the four characters dropped here; with the trailing
    // spaces gone too, the rest can equal a record's level field. A blank rest gives npos + 1 = 0,
    // so an empty name.
    line.remove_prefix(4);
    line = line.substr(0, line.find_last_not_of(' ') + 1);
    decisions.levels.emplace(line);
  }
  return decisions;
}

void WriteBenchBoard(const std::filesystem::path& folder, std::int64_t records, int picked_percent,
                     bool sparse) {
  std::filesystem::create_directories(folder);
  testkit::Board board =
      testkit::SampleBoard({.users = kDistinctUsers, .seed = 7, .record_length = kRecordLength});
  board.WriteTo(folder);  // the configuration and levels; the user file is made again below
  std::string sample = board.UserFileBytes();
  Decisions decisions = DecisionsOf(folder);
  std::vector<std::size_t> picked;
  std::vector<std::size_t> left;
  for (std::int64_t user = 1; user <= kDistinctUsers; ++user) {
    std::size_t at = static_cast<std::size_t>(user) * kRecordLength;
    (decisions.Picks(sample.data() + at) ? picked : left).push_back(at);
  }
  // Both lists are indexed modulo their size below, so neither may be empty.
  if (picked.empty() || left.empty()) throw std::runtime_error("the sample board has no mix");

  std::ofstream out(folder / "ALLUSERS.DAT", std::ios::binary | std::ios::trunc);
  out.write(sample.data(), kRecordLength);  // the header
  std::size_t next_picked = 0;
  std::size_t next_left = 0;
  bool ended_in_hole = false;
  for (std::int64_t n = 1; n <= records; ++n) {
    // 37 is prime to 100: every hundred records hold exactly picked_percent picked ones,
    // spread evenly; a sparse board keeps them together, so that the holes span whole pages.
    bool pick = (sparse ? n : n * 37) % 100 < picked_percent;
    // At 10 percent, records 1 to 9 are written, 10 to 99 skipped and 100 to 109 written. Skipping
    // only moves the write position.
    if (sparse && !pick) {
      out.seekp(kRecordLength, std::ios::cur);
      ended_in_hole = true;
      continue;
    }
    ended_in_hole = false;
    std::size_t at = pick ? picked[next_picked++ % picked.size()] : left[next_left++ % left.size()];
    out.write(sample.data() + at, kRecordLength);
  }
  // A file that ends in a hole still holds its last record.
  if (ended_in_hole) {
    // With 50 records at 10 percent, the position ends at 51 * 1024 = 52224 with nothing written
    // since record 9; a zero at 52223 gives the file its full length.
    out.seekp(-1, std::ios::cur);
    out.put('\0');
  }
  // Closing flushes what is still buffered, so the check after it catches a failure there too.
  out.close();
  if (!out) throw std::runtime_error("cannot write the benchmark's user file");
}

std::vector<std::string> BatchWords(const std::filesystem::path& folder) {
  platform::ScriptedHost host;
  platform::Machine machine(host);
  platform::HostDos dos({}, folder.string());
  Program program(machine, dos);
  PrepareRun(program);
  const RunState& run = program.run;
  const auto name = [&](int k) {
    std::string text = run.protocol_table[static_cast<std::size_t>(k)].name;
    return text.substr(0, text.find_last_not_of(' ') + 1);
  };
  std::vector<std::string> words;
  for (int e : kTaggedLevels) {
    words.insert(words.end(),
                 {"--levels", std::to_string(run.level_numbers[static_cast<std::size_t>(e)])});
  }
  for (int k : kTaggedProtocols) {
    words.insert(words.end(), {"--protocols", name(k)});
  }
  words.insert(words.end(),
               {"--to", run.protocol_table[static_cast<std::size_t>(kReplacement)].letter});
  return words;
}

void PrepareRun(Program& program) {
  StartUp(program);
  program.run.dos3_or_later = true;
  ReadBoardConfiguration(program);
  ReadSecurityLevels(program);
  RunState& run = program.run;
  // The mark in the line, the flag and the count describe one selection, so they change together,
  // and only once the level list has been read.
  for (int e : kTaggedLevels) {
    run.level_list[static_cast<std::size_t>(e)][1] = '\x04';  // the tag mark
    program.selection.level_tagged[static_cast<std::size_t>(e)] = true;
    ++program.selection.levels_tagged;
  }
  for (int k : kTaggedProtocols) run.protocol_table[static_cast<std::size_t>(k)].tagged = true;
  program.selection.replacement_index = kReplacement;
}

}  // namespace veltra::bench
