// The journal reader and the undo, fed any bytes. The first byte chooses how the rest is used:
//   even: the bytes are a whole journal, read in memory; what the reader takes must name only
//         protocol bytes of user records, of a record length a user file can have;
//   odd:  the bytes are changes (record, old byte, new byte or FFh for the byte the record
//         holds, whose user) that the target writes
//         as a sound journal of the board's own user file, then damages at the place the last
//         two bytes name unless they are zero; the undo of that journal runs on the board.
//         Whatever it holds, the undo may change only protocol bytes of user records, each to
//         an old byte an entry of that very record and user gives, and never the length.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_runs.hpp"
#include "app/options.hpp"
#include "boardfiles/user_file.hpp"
#include "fuzz_folder.hpp"
#include "journal/journal_reader.hpp"
#include "journal/journal_writer.hpp"
#include "pass_board.hpp"
#include "platform/journal_host.hpp"
#include "testkit/boards/board_builder.hpp"
#include "testkit/boards/file_bytes.hpp"
#include "testkit/captured_stream.hpp"
#include "testkit/memory_journal_file.hpp"

namespace {

using veltra::fuzz::Fail;
namespace journal = veltra::journal;

constexpr std::int64_t kUsers = 8;
constexpr std::uint16_t kLength = 512;

// How the reader says the journal ends agrees with what it takes: a complete journal holds
// the count it records, a stopped one records none, a damaged one gives a reason.
void CheckTheEnding(std::string_view bytes, const std::optional<journal::ReadJournal>& read) {
  std::string problem;
  std::optional<journal::JournalReader> reader =
      journal::JournalReader::Open(journal::MemorySource(bytes), problem);
  if (!reader) {
    if (read) Fail("a journal read whose header does not open");
    return;
  }
  journal::JournalCondition condition = reader->Assess();
  if (condition.ending == journal::JournalEnding::kDamaged) {
    if (read) Fail("a journal read that is damaged");
    if (condition.damage.empty()) Fail("damage without a reason");
    return;
  }
  if (!read || condition.entries != static_cast<std::int64_t>(read->changes.size())) {
    Fail("a journal's ending counts other entries than it reads");
  }
  bool complete = condition.ending == journal::JournalEnding::kComplete;
  if (complete != read->complete) Fail("complete, and not");
  if (complete && read->header.version >= 3 && reader->EndCount() != condition.entries) {
    Fail("a complete journal whose count is not its entries");
  }
}

void CheckWhatTheReaderTakes(std::string_view bytes) {
  std::string problem;
  std::optional<journal::ReadJournal> read = journal::ParseJournal(bytes, problem);
  CheckTheEnding(bytes, read);
  if (!read) {
    if (problem.empty()) Fail("a journal refused without a reason");
    return;
  }
  std::int64_t length = read->header.record_length;
  if (length < veltra::kShortestUserRecord || length > 32767) Fail("a record length taken");
  for (const journal::ByteChange& change : read->changes) {
    if (change.record_number < 1) Fail("an entry of the header taken");
    if (change.offset != veltra::ProtocolByteOffset(change.record_number, length)) {
      Fail("an entry of another byte than the protocol byte taken");
    }
  }
}

// The board, written once; its user file is written afresh for every input.
const veltra::fuzz::ProcessFolder& BoardFolder() {
  static const veltra::fuzz::ProcessFolder& folder = []() -> const veltra::fuzz::ProcessFolder& {
    const veltra::fuzz::ProcessFolder& shared = veltra::fuzz::SharedFolder();
    veltra::fuzz::PassBoard(kUsers, kLength, 3).WriteTo(shared.path());
    return shared;
  }();
  return folder;
}

// The key of the journals the target writes.
constexpr journal::UserKey kKey = {3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3};

std::uint64_t UserOf(std::string_view file, std::int64_t record) {
  auto at = static_cast<std::size_t>(record) * kLength;
  if (at + kLength > file.size()) return 0;
  return journal::SipHash24(kKey, veltra::DecodeUserRecord(file.substr(at, kLength)).user_name);
}

// The changes the input names: four bytes each.
std::vector<journal::ByteChange> ChangesOf(std::string_view input, std::string_view file) {
  std::vector<journal::ByteChange> changes;
  for (std::size_t i = 0; i + 4 <= input.size() && changes.size() < 300; i += 4) {
    std::int64_t record = 1 + static_cast<std::uint8_t>(input[i]) % (kUsers + 2);
    auto user = static_cast<std::uint8_t>(input[i + 3]);
    auto offset = veltra::ProtocolByteOffset(record, kLength);
    // FFh as the new byte: the byte the record holds, so that the undo has one to restore.
    auto new_byte = static_cast<std::uint8_t>(input[i + 2]);
    if (new_byte == 0xFF && static_cast<std::size_t>(offset) < file.size()) {
      new_byte = static_cast<std::uint8_t>(file[static_cast<std::size_t>(offset)]);
    }
    changes.push_back({record, offset, static_cast<std::uint8_t>(input[i + 1]), new_byte,
                       user < 200 ? UserOf(file, record) : user * 0x9E3779B97F4A7C15ull,
                       std::nullopt});
  }
  return changes;
}

std::string JournalOf(const std::vector<journal::ByteChange>& changes,
                      const std::filesystem::path& user_file) {
  journal::JournalHeader header;
  header.sequence = 1;
  header.user_file = user_file.string();
  header.record_length = kLength;
  auto identity = veltra::platform::SystemJournalHost().IdentityOf(user_file.string());
  if (!identity) Fail("the board's user file has no identity");
  header.device = identity->device;
  header.inode = identity->inode;
  header.size = identity->size;
  header.user_key = kKey;
  std::string bytes;
  std::string problem;
  {
    journal::JournalWriter writer(std::make_unique<veltra::testkit::MemoryJournalFile>(bytes),
                                  "fuzz.vjournal", header, problem);
    for (const journal::ByteChange& change : changes) writer.Note(change);
    writer.Complete();
  }
  return bytes;
}

void CheckTheUndo(std::string_view input) {
  const veltra::fuzz::ProcessFolder& folder = BoardFolder();
  const std::filesystem::path user_file = folder.path() / "ALLUSERS.DAT";
  static const std::string pristine = veltra::testkit::ReadFileBytes(user_file);
  folder.WriteFile("ALLUSERS.DAT", pristine);
  std::string_view body = input.size() >= 2 ? input.substr(0, input.size() - 2) : input;
  std::vector<journal::ByteChange> changes = ChangesOf(body, pristine);
  std::string bytes = JournalOf(changes, user_file);
  if (input.size() >= 2 && (input[input.size() - 2] != 0 || input.back() != 0)) {
    std::size_t at = (static_cast<std::uint8_t>(input[input.size() - 2]) << 8 |
                      static_cast<std::uint8_t>(input.back())) %
                     bytes.size();
    bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
  }
  folder.WriteFile("fuzz.vjournal", bytes);

  veltra::testkit::BoardRun run(folder.path());
  veltra::CommandLine command;
  command.request = veltra::CommandRequest::kUndo;
  command.undo_journal = (folder.path() / "fuzz.vjournal").string();
  command.no_journal = true;
  veltra::testkit::CapturedStream out;
  veltra::testkit::CapturedStream err;
  int status = veltra::RunUndo(run.program(), command, out.get(), err.get());
  if (status != 0 && status != 1) Fail("undo ended neither normally nor after a report");

  std::string after = veltra::testkit::ReadFileBytes(user_file);
  if (after.size() != pristine.size()) Fail("the undo changed the file's length");
  for (std::size_t i = 0; i < after.size(); ++i) {
    if (after[i] == pristine[i]) continue;
    auto record = static_cast<std::int64_t>(i / kLength);
    if (record == 0 || i % kLength != veltra::kProtocolCodeOffset)
      Fail("a byte not a protocol byte");
    bool given = false;
    for (const journal::ByteChange& change : changes) {
      given = given || (change.record_number == record &&
                        change.old_byte == static_cast<std::uint8_t>(after[i]) &&
                        change.user == UserOf(pristine, record));
    }
    if (!given) Fail("a protocol byte no entry of that record and user gives");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 2 == 0) {
    CheckWhatTheReaderTakes(input);
  } else {
    CheckTheUndo(input);
  }
  return 0;
}
