// veltra-fuzz-seeds FOLDER: writes the starting corpus of each fuzz target into
// FOLDER/configuration, FOLDER/security_levels, FOLDER/update_pass and FOLDER/journal, from boards
// made with the builder: sound files and the near misses the readers must refuse or cut short.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "journal/journal_writer.hpp"
#include "pass_board.hpp"
#include "testkit/boards/board_builder.hpp"
#include "testkit/memory_journal_file.hpp"

namespace {

namespace fs = std::filesystem;
using veltra::testkit::Board;

void WriteSeed(const fs::path& folder, const std::string& name, const std::string& bytes) {
  fs::create_directories(folder);
  std::ofstream(folder / name, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void ConfigurationSeeds(const fs::path& folder) {
  const std::string stored = "C:\\WILDCAT\\";
  Board board = veltra::fuzz::PassBoard();
  WriteSeed(folder, "sample-350", board.ConfigurationBytes(stored));
  board.version = "3.00";
  WriteSeed(folder, "plain-300", board.ConfigurationBytes(stored));
  board.version = "655.36";  // x 100 beyond 16 bits
  WriteSeed(folder, "version-overflow", board.ConfigurationBytes(stored));
  board.version = "";
  WriteSeed(folder, "no-version", board.ConfigurationBytes(stored));
  Board cut = veltra::fuzz::PassBoard();
  cut.configuration_raw.truncate_to = 400;
  WriteSeed(folder, "cut-400", cut.ConfigurationBytes(stored));
}

void SecurityLevelSeeds(const fs::path& folder) {
  WriteSeed(folder, "sample", veltra::fuzz::PassBoard().SecurityLevelBytes());
  Board partial = veltra::fuzz::PassBoard();
  partial.levels_raw.truncate_to = 592 * 3 + 588;
  WriteSeed(folder, "partial-last", partial.SecurityLevelBytes());
  Board many;
  for (int n = 0; n < 103; ++n)
    many.AddLevel(static_cast<std::uint16_t>(n * 631), "L" + std::to_string(n));
  WriteSeed(folder, "over-100", many.SecurityLevelBytes());
}

void UserFileSeeds(const fs::path& folder) {
  WriteSeed(folder, "sample-412", veltra::fuzz::PassBoard(6, 412, 3).UserFileBytes());
  WriteSeed(folder, "sample-512", veltra::fuzz::PassBoard(8, 512, 1).UserFileBytes());
  WriteSeed(folder, "sample-1024", veltra::fuzz::PassBoard(4, 1024, 2).UserFileBytes());
  Board cut = veltra::fuzz::PassBoard(5, 412, 4);
  cut.users_raw.truncate_to = 412 * 5 + 200;
  WriteSeed(folder, "partial-last", cut.UserFileBytes());
  Board small = veltra::fuzz::PassBoard(3, 512, 5);
  small.header_record_length = 411;
  WriteSeed(folder, "length-411", small.UserFileBytes());
}

// A journal of `changes` changes of records far apart and near, as a run that ran to its end
// leaves it or as a killed one does.
std::string WrittenJournal(int changes, bool complete) {
  namespace journal = veltra::journal;
  journal::JournalHeader header;
  header.sequence = 2;
  header.user_file = "/srv/bbs/ALLUSERS.DAT";
  header.record_length = 512;
  header.user_key = {7, 7, 7, 7, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  std::string bytes;
  std::string problem;
  journal::JournalWriter writer(std::make_unique<veltra::testkit::MemoryJournalFile>(bytes),
                                "seed.vjournal", header, problem);
  std::int64_t record = 1;
  for (int i = 0; i < changes; ++i) {
    record += i % 97 == 5 ? 40000 : 1 + i % 3;
    writer.Note({record, record * 512 + 411, 2, 9, 0x1234u * record, std::nullopt});
  }
  if (complete) writer.Complete();
  if (!complete) return bytes;
  writer.Finish();
  return bytes;
}

// The journal target's first byte: even, a whole journal; odd, changes written as one.
void JournalSeeds(const fs::path& folder) {
  std::string raw(1, '\0');
  WriteSeed(folder, "no-journal", raw + "VELTRA JOURNAL 2\nkind run\n");
  WriteSeed(folder, "complete", raw + WrittenJournal(300, true));
  WriteSeed(folder, "stopped", raw + WrittenJournal(300, false));
  WriteSeed(folder, "empty-complete", raw + WrittenJournal(0, true));
  // Changes of records 1-4 (old byte 2, the byte each holds as the new, the record's own user),
  // sound and damaged.
  std::string changes(1, '\1');
  for (char record = 0; record < 4; ++record) changes += {record, 2, '\xFF', 0};
  WriteSeed(folder, "changes", changes + std::string(2, '\0'));
  WriteSeed(folder, "changes-damaged", changes + std::string("\0\x90", 2));
  std::string other_user(1, '\1');
  for (char record = 0; record < 4; ++record) other_user += {record, 2, '\xFF', '\xF0'};
  WriteSeed(folder, "another-user", other_user + std::string(2, '\0'));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: veltra-fuzz-seeds FOLDER\n");
    return 2;
  }
  fs::path folder = argv[1];
  ConfigurationSeeds(folder / "configuration");
  SecurityLevelSeeds(folder / "security_levels");
  UserFileSeeds(folder / "update_pass");
  JournalSeeds(folder / "journal");
  return 0;
}
