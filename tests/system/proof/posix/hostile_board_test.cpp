// Hostile boards driven through a whole scripted run: length bytes at 0, at their room and at
// 255, record lengths that cannot hold a user record or lie beyond the 16-bit range, user files
// cut inside the header, empty board files, far too many security levels, names made of
// control bytes and bytes above 127. Each run ends in the normal report or a clear refusal,
// never in a crash, and leaves the user file exactly as the selection says.
//
// A program that trusted the header's record length would run the pass on the lengths 1 and
// 411 (putting its byte into the next record) or on 0 (rewriting the header) and fail
// RewrittenThrough or the refusal on row 20; one that wrote whole records or outside the
// protocol byte would be caught there as well.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>

#include "testkit/board_run.hpp"
#include "testkit/checks/user_records.hpp"

namespace veltra::proof {
namespace {

using testkit::Board;
using testkit::BoardRun;
using testkit::Operation;
using testkit::PickedRecords;
using testkit::RewrittenThrough;
using testkit::Selection;
using testkit::Trimmed;
namespace layout = testkit::board_layout;

constexpr std::size_t kRecord = 512;
constexpr std::uint8_t kXmodem = 2;
constexpr std::uint8_t kYmodem = 4;
constexpr std::uint8_t kFirstExternal = 11;
constexpr std::size_t kUserFolderRoom = 60;

// `count` bytes that a terminal or a text routine could take for commands: escape sequences,
// bell, NUL, line ends, DEL, and bytes above 127 (C1 controls, UTF-8 lead bytes, 0xFF),
// starting at `first` of the set.
std::string ControlBytes(std::size_t count, std::size_t first = 0) {
  static constexpr unsigned char kBytes[] = {
      0x1B, '[',  '2',  'J',  0x07, 0x00, 0x08, 0x0D, 0x0A, 0x7F, 0xFF, 0x80, 0x9B, 0x01,
      0x1A, 0x9D, 0xE2, 0x96, 0x88, 0xC0, 0x1B, ']',  '0',  ';',  0x07, 0x09, 0x0C, 0xA0};
  std::string bytes;
  for (std::size_t i = 0; i < count; ++i) {
    bytes += static_cast<char>(kBytes[(first + i) % sizeof kBytes]);
  }
  return bytes;
}
const std::string kControlLevel = ControlBytes(10, 3);

// Users 1, 2 and 4 are picked on the sound board: UNKNOWN covers code 0, the unknown code 25
// and the unassigned external slot 1.
Board SoundBoard() {
  Board board;
  board.record_length = kRecord;
  board.AddLevel(10, "Normal").AddLevel(90, "Sysop").AddLevel(5, "Twit");
  board.AddUser({.name = "ANN", .level = "Normal", .protocol = 0})
      .AddUser({.name = "BOB", .level = "Normal", .protocol = 25})
      .AddUser({.name = "CAROL", .level = "Sysop", .protocol = 0})
      .AddUser({.name = "DAVE", .level = "Normal", .protocol = kFirstExternal})
      .AddUser({.name = "ERIN", .level = "Normal", .protocol = kYmodem});
  return board;
}

// The keys of every run: the level at position 1 (Normal on the sound board), UNKNOWN alone,
// Xmodem.
void TypeChoices(BoardRun& run) {
  run.TagInList({1});
  run.TagInList({});
  run.Choose('x');
}

Selection Picking(std::set<std::string> levels, int first_unassigned = kFirstExternal) {
  Selection selection{.levels = std::move(levels), .protocols = {0}, .replacement = kXmodem};
  for (int entry = first_unassigned; entry <= 20; ++entry) selection.unassigned.insert(entry);
  return selection;
}
const Selection kNormal = Picking({"Normal"});

std::size_t UserField(int n, std::size_t field) {
  return static_cast<std::size_t>(
             testkit::UserRecordOffset(static_cast<std::uint64_t>(n), kRecord)) +
         field;
}

// Keeps the user file out of the folder the program starts in, so that a user-file folder
// read as empty cannot find it there either.
void UserFileInSubfolder(Board& board, const std::filesystem::path& folder) {
  board.user_file_directory = folder / "users";
  std::filesystem::create_directories(*board.user_file_directory);
}

std::string CompletionLine(int updated) {
  return "Operation is complete - " + std::to_string(updated) + " user record" +
         (updated == 1 ? " was" : "s were") + " updated.";
}

struct HostileCase {
  const char* what;
  std::function<void(Board&, const std::filesystem::path& folder)> make;
  int status;
  int row;           // a row of the last screen and text it must show
  std::string text;  // empty: the completion line for `updated`
  Selection selection = kNormal;
  std::optional<int> updated;    // nothing: no record may change
  std::size_t layout = kRecord;  // the real record length of the user file
};

using Make = std::function<void(Board&, const std::filesystem::path&)>;

Make HeaderLength(std::uint16_t length) {
  return [length](Board& board, const auto&) { board.header_record_length = length; };
}
Make RealRecordLength(std::uint16_t length) {
  return [length](Board& board, const auto&) { board.record_length = length; };
}
Make UserFileOf(std::size_t bytes) {
  return [bytes](Board& board, const auto&) { board.users_raw.truncate_to = bytes; };
}
Make ConfigurationByte(std::size_t offset, std::uint8_t value) {
  return
      [offset, value](Board& board, const auto&) { board.configuration_raw.Byte(offset, value); };
}
Make UserFolderLength(std::uint8_t value) {
  return [value](Board& board, const std::filesystem::path& folder) {
    UserFileInSubfolder(board, folder);
    board.configuration_raw.Byte(layout::kUserFolderField, value);
  };
}
// The folder field reads "<folder>/precious.db", a NUL, then "/": a host name that stopped at
// the NUL would be precious.db, a file laid out like a user file, and the run would rewrite it.
Make NulInUserFolder() {
  return [](Board& board, const std::filesystem::path& folder) {
    board.user_folder = folder.string() + "/precious.db" + std::string(1, '\0') + "/";
    std::ofstream(folder / "precious.db", std::ios::binary) << SoundBoard().UserFileBytes();
  };
}
Make FirstExternal(std::uint8_t name_length) {
  return [name_length](Board& board, const auto&) {
    board.SetExternal(1, 'H', "HS/Link");
    board.configuration_raw.Byte(layout::ExternalNameField(1), name_length);
  };
}
Make NormalLevelNameLength(std::uint8_t value) {
  return
      [value](Board& board, const auto&) { board.levels_raw.Byte(layout::kLevelNameField, value); };
}
Make FirstUserByte(std::size_t field, std::uint8_t value) {
  return [field, value](Board& board, const auto&) {
    board.users_raw.Byte(UserField(1, field), value);
  };
}

std::vector<HostileCase> HostileCases() {
  const std::string normal_full_room = std::string("Normal") + std::string(4, '\0');
  return {
      {"the sound board", [](Board&, const auto&) {}, 0, 12, "", kNormal, 3},
      // The record length in the header.
      {"record length 0", HeaderLength(0), 1, 20, "ALLUSERS.DAT record length 0 is too short"},
      {"record length 1", HeaderLength(1), 1, 20, "ALLUSERS.DAT record length 1 is too short"},
      {"record length 411", HeaderLength(411), 1, 20,
       "ALLUSERS.DAT record length 411 is too short"},
      {"record length 412", RealRecordLength(412), 0, 12, "", kNormal, 3, 412},
      {"record length 32767", RealRecordLength(32767), 0, 12, "", kNormal, 3, 32767},
      {"record length 32768", HeaderLength(32768), 1, 20,
       "ALLUSERS.DAT record length 32768 is too short"},
      {"record length 65535", HeaderLength(65535), 1, 20,
       "ALLUSERS.DAT record length 65535 is too short"},
      // A user file cut inside its header: missing header bytes read as blanks, a record length
      // of 8224 with no record after it.
      {"user file of 0 bytes", UserFileOf(0), 0, 12, "", kNormal, 0},
      {"user file of 12 bytes", UserFileOf(12), 0, 12, "", kNormal, 0},
      {"user file of 15 bytes", UserFileOf(15), 0, 12, "", kNormal, 0},
      {"user file of 16 bytes", UserFileOf(16), 0, 12, "", kNormal, 0},
      // The configuration file. One of 0 bytes reads as blanks: a user-file folder of 32
      // blanks, where no user file is found.
      {"configuration of 0 bytes",
       [](Board& board, const auto&) { board.configuration_raw.truncate_to = 0; }, 1, 20,
       "Unable to locate " + std::string(32, ' ') + "ALLUSERS.DAT"},
      {"version length 0", ConfigurationByte(layout::kVersionField, 0), 1, 20,
       "ERROR reading MAKEWILD.DAT"},
      {"version length 10", [](Board& board, const auto&) { board.version = "3.50000000"; }, 0, 12,
       "", kNormal, 3},
      // An empty version: a board before 3.50, whose external codes stay as they are and are
      // never tagged.
      {"version length 255", ConfigurationByte(layout::kVersionField, 255), 0, 12, "",
       Picking({"Normal"}, 21), 2},
      {"board name length 0", ConfigurationByte(layout::kBoardNameField, 0), 0, 12, "", kNormal, 3},
      {"board name length 30", [](Board& board, const auto&) { board.name = ControlBytes(30); }, 0,
       12, "", kNormal, 3},
      {"board name length 255", ConfigurationByte(layout::kBoardNameField, 255), 0, 12, "", kNormal,
       3},
      {"user folder length 0", UserFolderLength(0), 1, 20, "ERROR reading MAKEWILD.DAT"},
      {"user folder length 60",
       [](Board& board, const std::filesystem::path& folder) {
         std::string base = folder.string() + "/";
         ASSERT_LT(base.size() + 2, kUserFolderRoom);
         std::filesystem::path users = folder / std::string(kUserFolderRoom - base.size() - 1, 'u');
         std::filesystem::create_directories(users);
         board.user_file_directory = users;
         ASSERT_EQ(users.string().size() + 1, kUserFolderRoom);
       },
       0, 12, "", kNormal, 3},
      // A folder longer than its room is damaged, not empty: it would name the user file of the
      // current folder.
      {"user folder length 61", UserFolderLength(61), 1, 20, "ERROR reading MAKEWILD.DAT"},
      {"user folder length 255", UserFolderLength(255), 1, 20, "ERROR reading MAKEWILD.DAT"},
      // The host name would end at the NUL: the run would check and rewrite another file.
      {"NUL in the user folder", NulInUserFolder(), 1, 20, "ERROR reading MAKEWILD.DAT"},
      {"control byte in the user folder",
       [](Board& board, const std::filesystem::path& folder) {
         board.user_folder = folder.string() + "/\x1b[2J/";
       },
       1, 20, "ERROR reading MAKEWILD.DAT"},
      // External protocol 1 with a letter: offered only with a name.
      {"external name length 0", FirstExternal(0), 0, 12, "", kNormal, 3},
      {"external name length 12",
       [](Board& board, const auto&) { board.SetExternal(1, 'H', "HS/Link 12ch"); }, 0, 12, "",
       Picking({"Normal"}, kFirstExternal + 1), 2},
      {"external name length 255", FirstExternal(255), 0, 12, "", kNormal, 3},
      // The security-level file.
      {"security levels of 0 bytes",
       [](Board& board, const auto&) { board.levels_raw.truncate_to = 0; }, 0, 12,
       "NO SECURITY LEVELS CHOSEN - EXITING WITH NO CHANGES"},
      {"10 000 security levels",
       [](Board& board, const auto&) {
         for (int i = 0; board.levels.size() < 10'000; ++i) {
           board.AddLevel(static_cast<std::uint16_t>(100 + i % 60'000),
                          "Extra" + std::to_string(i));
         }
       },
       0, 12, "", kNormal, 3},
      {"level name length 0", NormalLevelNameLength(0), 0, 12, "", Picking({""}), 0},
      // A name that fills its room keeps the bytes after "Normal", which only a user level of the
      // same ten bytes matches.
      {"level name length 10",
       [](Board& board, const auto&) {
         board.levels_raw.Byte(layout::kLevelNameField, 10);
         board.users_raw.Byte(UserField(1, layout::kUserLevelField), 10);
       },
       0, 12, "", Picking({normal_full_room}), 1},
      {"level name length 255", NormalLevelNameLength(255), 0, 12, "", Picking({""}), 0},
      // User records.
      {"user name length 0", FirstUserByte(layout::kUserNameField, 0), 0, 12, "", kNormal, 2},
      {"user name length 25", FirstUserByte(layout::kUserNameField, 25), 0, 12, "", kNormal, 3},
      {"user name length 255", FirstUserByte(layout::kUserNameField, 255), 0, 12, "", kNormal, 2},
      {"user level length 0", FirstUserByte(layout::kUserLevelField, 0), 0, 12, "", kNormal, 2},
      {"user level length 10", FirstUserByte(layout::kUserLevelField, 10), 0, 12, "", kNormal, 2},
      {"user level length 255", FirstUserByte(layout::kUserLevelField, 255), 0, 12, "", kNormal, 2},
      {"names of control bytes and bytes above 127",
       [](Board& board, const auto&) {
         board.name = ControlBytes(30);
         board.levels[0].name = kControlLevel;
         for (std::size_t i = 0; i < board.users.size(); ++i) {
           board.users[i].name = ControlBytes(25, i);
           if (board.users[i].level == "Normal") board.users[i].level = kControlLevel;
         }
       },
       0, 12, "", Picking({kControlLevel}), 3},
  };
}

TEST(HostileBoards, EndInTheReportOrARefusalWithNothingWrittenOutOfPlace) {
  for (const HostileCase& c : HostileCases()) {
    SCOPED_TRACE(c.what);
    BoardRun run;
    Board board = SoundBoard();
    c.make(board, run.folder());
    if (HasFatalFailure()) return;
    TypeChoices(run);
    int status = run.Run(board);
    EXPECT_EQ(status, c.status);
    std::string shown = c.text.empty() ? CompletionLine(c.updated.value_or(-1)) : c.text;
    EXPECT_EQ(Trimmed(run.scripted.Row(c.row)), shown) << Trimmed(run.scripted.Row(20));
    EXPECT_EQ(run.scripted.program.access.file_handle, 0);
    if (!c.updated) {
      EXPECT_EQ(run.faulty.Calls(Operation::kWrite), 0);
    }
    EXPECT_TRUE(RewrittenThrough(run.before, run.After(), c.layout, c.selection,
                                 c.updated ? INT64_MAX : 0));
    if (c.updated) {
      EXPECT_EQ(PickedRecords(run.before, c.layout, c.selection).size(),
                static_cast<std::size_t>(*c.updated));
    }
  }
}

}  // namespace
}  // namespace veltra::proof
