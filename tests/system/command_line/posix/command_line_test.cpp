// The built program's answers to its command line, run without a terminal in a board's folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "built_programs.hpp"
#include "testkit/boards/board_builder.hpp"
#include "testkit/boards/file_bytes.hpp"
#include "testkit/boards/scratch_folder.hpp"
#include "testkit/posix/process_run.hpp"
#include "testkit/summary_text.hpp"

namespace veltra::testkit {
namespace {

namespace fs = std::filesystem;

// A read of a file moves its access time (put in the past first, so that even a relatime mount
// records the read); a write moves the modification time or changes the bytes.
struct FileTimes {
  timespec accessed{};
  timespec modified{};
  // timespec is a C struct with no comparison of its own, so the fields are compared one by one.
  // Nanoseconds count too: a read within the same second still shows.
  bool operator==(const FileTimes& other) const {
    return accessed.tv_sec == other.accessed.tv_sec && accessed.tv_nsec == other.accessed.tv_nsec &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
  }
};

// Keyed by file name, so comparing two of these maps also notices a file added or removed, and the
// order in which the folder is walked does not matter. Subfolders are not entered.
std::map<std::string, FileTimes> FolderTimes(const fs::path& folder) {
  std::map<std::string, FileTimes> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    // stat looks at the inode and not at the contents, so taking the times does not itself move an
    // access time.
    struct stat info {};
    ::stat(entry.path().c_str(), &info);
    files[entry.path().filename().string()] = {info.st_atim, info.st_mtim};
  }
  return files;
}

// Must run before the FolderTimes snapshot that a later one is compared with; run after it, it
// would itself look like a read.
void PutAccessTimesInThePast(const fs::path& folder) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    // The first entry is the access time, in seconds since 1970 (this one falls in 2001); the
    // second is the modification time, which UTIME_OMIT leaves as it is.
    timespec times[2] = {{1'000'000'000, 0}, {0, UTIME_OMIT}};
    ::utimensat(AT_FDCWD, entry.path().c_str(), times, 0);
  }
}

// Only printable ASCII and line ends: no escape sequence, no colour, no cursor movement.
bool PlainText(const std::string& text) {
  for (char c : text) {
    // char may be signed: 0x9B would then be negative. As unsigned it is 155 and falls to the
    // upper bound below.
    auto code = static_cast<unsigned char>(c);
    // Tab and carriage return are below 0x20 and so refused as well; 0x7F, the delete character,
    // is refused by the upper bound.
    if (c != '\n' && (code < 0x20 || code >= 0x7F)) return false;
  }
  return true;
}

// One command line and the answer expected. A row with exit code 2 must have an entry in err_has,
// because the test takes the first as the whole of standard error.
struct Case {
  // GoogleTest finds this by argument lookup and prints the label instead of the raw bytes of the
  // struct.
  friend void PrintTo(const Case& c, std::ostream* out) { *out << c.what; }
  // Also becomes the test's name, so two labels may not differ in punctuation alone.
  const char* what;
  std::vector<std::string> arguments;
  int exit_code;
  std::vector<std::string> out_has;  // empty: nothing may be written there
  std::vector<std::string> err_has;  // empty: nothing may be written there
};

// Has to stand above kCases, which copies it: the objects of one source file are initialised from
// top to bottom.
const std::vector<std::string> kUsageParts = {"usage: veltra [--board DIR]",
                                              "--levels LIST --protocols LIST --to PROTOCOL",
                                              "--undo [JOURNAL]",
                                              "Undo:",
                                              "--list[=names] | --journals [--board DIR]",
                                              "MAKEWILD.DAT",
                                              "SECLEVEL.DAT",
                                              "ALLUSERS.DAT",
                                              "PATH",
                                              "VELTRA_DRIVE_",
                                              "XDG_STATE_HOME",
                                              "NO_COLOR",
                                              "TERM",
                                              "Exit status"};

// A usage error is the complaint and where to find help, nothing more.
std::vector<std::string> Refusal(const std::string& complaint) {
  // One string holding both lines, not two parts, so that it can be compared with the complete
  // output.
  return {"veltra: " + complaint + "\nveltra: try 'veltra --help' for more information.\n"};
}

// Each row gives label, arguments, exit code, parts of standard output, parts of standard error.
// The missing board folder spells out its text because its second line differs from the one
// Refusal adds. The last row passes raw control bytes and expects them back as visible text, 0x9B
// as the four characters \x9B.
const Case kCases[] = {
    {"help", {"--help"}, 0, kUsageParts, {}},
    {"help, short", {"-h"}, 0, kUsageParts, {}},
    {"version", {"--version"}, 0, {"veltra " + std::string(built::kVersion) + " (build "}, {}},
    {"version, short", {"-V"}, 0, {"veltra " + std::string(built::kVersion) + " (build "}, {}},
    {"help before more", {"--help", "--version"}, 0, kUsageParts, {}},
    {"a file name",
     {"ALLUSERS.DAT"},
     2,
     {},
     Refusal("the interactive run takes no arguments, not 'ALLUSERS.DAT'")},
    {"an unknown long option", {"--frobnicate"}, 2, {}, Refusal("unknown option '--frobnicate'")},
    {"an unknown long option with a value",
     {"--frob=1"},
     2,
     {},
     Refusal("unknown option '--frob'")},
    {"an unknown short option", {"-x"}, 2, {}, Refusal("unknown option '-x'")},
    {"an option mistyped",
     {"--dryrun"},
     2,
     {},
     Refusal("unknown option '--dryrun'; did you mean '--dry-run'?")},
    {"an option mistyped with a value",
     {"--levles=Normal"},
     2,
     {},
     Refusal("unknown option '--levles'; did you mean '--levels'?")},
    {"an option near two",
     {"--jounal"},
     2,
     {},
     Refusal("unknown option '--jounal'; did you mean '--journal'?")},
    {"an empty argument", {""}, 2, {}, Refusal("the interactive run takes no arguments, not ''")},
    {"an option after the end of options",
     {"--", "--help"},
     2,
     {},
     Refusal("the interactive run takes no arguments, not '--help' (words after '--' are "
             "not options)")},
    {"a value missing", {"--board"}, 2, {}, Refusal("option '--board' needs a value")},
    {"an empty level list",
     {"--levels", "", "--protocols", "X", "--to", "Z"},
     2,
     {},
     Refusal("--levels needs a list of levels")},
    {"a batch run without --to",
     {"--levels", "Normal", "--protocols", "X"},
     2,
     {},
     Refusal("a batch run needs --to")},
    {"two different replacement letters",
     {"--levels", "Normal", "--protocols", "X", "--to", "Z", "--to", "x"},
     2,
     {},
     Refusal("--to given twice, as 'Z' and 'x': a batch run has one replacement")},
    {"a listing with batch words",
     {"--list", "--levels", "Normal"},
     2,
     {},
     Refusal("--list writes nothing and goes only with --board")},
    {"verbose alone",
     {"--verbose"},
     2,
     {},
     Refusal("--verbose is for a batch run (--levels, --protocols, --to)")},
    {"journal and no journal",
     {"--journal", "j", "--no-journal"},
     2,
     {},
     Refusal("--journal and --no-journal exclude each other")},
    {"undo with a dry run",
     {"--undo", "--dry-run"},
     2,
     {},
     Refusal("--undo does not go with --dry-run")},
    {"undo of two journals",
     {"--undo", "a", "b"},
     2,
     {},
     Refusal("--undo takes one journal, not also 'b'")},
    {"undo of an empty name",
     {"--undo", ""},
     2,
     {},
     Refusal("--undo needs a journal's name, or nothing for the newest run")},
    {"undo of an empty name given with =",
     {"--undo="},
     2,
     {},
     Refusal("--undo needs a journal's name, or nothing for the newest run")},
    {"the journals listing with an undo",
     {"--journals", "--undo"},
     2,
     {},
     Refusal("--journals writes nothing and goes only with --board")},
    {"a board folder that is not there",
     {"--board", "/nonexistent/board"},
     2,
     {},
     {"veltra: --board /nonexistent/board: cannot use it as the board's folder: No such file or "
      "directory\nveltra: name the folder that holds MAKEWILD.DAT; nothing was read\n"}},
    {"an escape sequence",
     {"\x1b]0;owned\x07\x9b"},
     2,
     {},
     Refusal("the interactive run takes no arguments, not '\\x1B]0;owned\\x07\\x9B'")},
};

class CommandLine : public ::testing::TestWithParam<Case> {};

TEST_P(CommandLine, AnswersWithoutTouchingTheBoard) {
  const Case& c = GetParam();
  const std::string program = built::kVeltra;
  TemporaryFolder folder;
  Board board;
  board.AddLevel(10, "Normal").AddUser({.name = "JOHN DOE", .level = "Normal", .protocol = 2});
  board.WriteTo(folder.path());
  // Read before the access times are put back, since this reading moves them.
  auto bytes_before = FolderBytes(folder.path());
  PutAccessTimesInThePast(folder.path());
  auto times_before = FolderTimes(folder.path());
  std::string here = folder.path().string();

  // The program gets these variables and no others. TERM names a colour terminal, so the plain
  // output checked below cannot be put down to a TERM without colours.
  ProcessRun run =
      RunProcess(program, c.arguments, here,
                 {"PATH=" + here, "TERM=xterm-256color", "LANG=C.UTF-8", "VELTRA_DRIVE_C=" + here});

  EXPECT_EQ(run.exit_code, c.exit_code);
  for (const auto& part : c.out_has) EXPECT_NE(run.out.find(part), std::string::npos) << part;
  // A refusal is fitted to 80 columns: read as one line a sentence.
  std::string err = Unwrapped(run.err);
  for (const auto& part : c.err_has) EXPECT_NE(err.find(part), std::string::npos) << part;
  if (c.out_has.empty()) {
    EXPECT_EQ(run.out, "");
  }
  if (c.err_has.empty()) {
    EXPECT_EQ(run.err, "");
  }
  // Finding a part would let extra lines pass; a usage error has to match to the last character.
  if (c.exit_code == 2) {
    EXPECT_EQ(err, c.err_has.front());
  }
  EXPECT_TRUE(PlainText(run.out)) << run.out;
  // Checked on the raw output, before unwrapping, so an argument echoed with its control bytes
  // fails here.
  EXPECT_TRUE(PlainText(run.err)) << run.err;
  // Times first: reading the bytes moves the access times.
  EXPECT_TRUE(FolderTimes(folder.path()) == times_before) << "a file was read or written";
  // Catches changed contents even where the times would not tell.
  EXPECT_EQ(FolderBytes(folder.path()), bytes_before);
}

INSTANTIATE_TEST_SUITE_P(Answers, CommandLine, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string name;
  for (char c : std::string(info.param.what)) {
    // GoogleTest accepts only letters, digits and underscores here: "help, short" becomes
    // help__short. The cast is needed because isalnum is undefined for negative values.
    name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  }
  return name;
});

// Without a terminal the message is all the operator gets: a run that finds no board says so.
TEST(CommandLineWithoutABoard, SaysWhyOnStandardError) {
  // Left empty, so neither the current folder nor PATH, which names the same folder, leads to a
  // board.
  TemporaryFolder folder;
  std::string here = folder.path().string();
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--levels", "a", "--protocols", "b", "--to", "c"},
        std::vector<std::string>{"--undo"}}) {
    // The state folder lies inside the scratch folder, which keeps the run away from the journals
    // of whoever runs the tests.
    ProcessRun run = RunProcess(built::kVeltra, arguments, here,
                                {"PATH=" + here, "XDG_STATE_HOME=" + here + "/state"});
    // These command lines are well formed, so the failure is 1 and not the 2 of a usage error.
    EXPECT_EQ(run.exit_code, 1) << arguments[0];
    EXPECT_EQ(run.out, "") << arguments[0];
    // The folder's path varies in length and moves the line breaks, so the text is unwrapped
    // before it is compared whole.
    EXPECT_EQ(Unwrapped(run.err),
              "veltra: error: Unable to locate MAKEWILD.DAT (looked in " + here +
                  ", then along PATH in " + here +
                  ")\nveltra: start veltra in the board's folder, or name that folder "
                  "with --board DIR\nveltra: nothing was changed\n")
        << arguments[0];
  }
}

TEST(CommandLineVersion, IsOneLineWithTheBuild) {
  const std::string program = built::kVeltra;
  TemporaryFolder folder;
  ProcessRun run = RunProcess(program, {"--version"}, folder.path().string(), {});
  EXPECT_EQ(run.exit_code, 0);
  // The prefix pins the exact version, the pattern the shape. regex_match must cover the whole
  // output and a dot does not match a line end, so a second line fails: "veltra 1.2 (build
  // 2027-01-04)\n" would fit the pattern.
  EXPECT_TRUE(
      run.out.starts_with("veltra " + std::string(built::kVersion) + " (build ") &&
      std::regex_match(run.out, std::regex(R"(veltra \S+ \(build \d{4}-\d{2}-\d{2}.*\)\n)")))
      << run.out;
}

TEST(CommandLineHelp, FailsWhenItsOutputCannotBeWritten) {
  const std::string program = built::kVeltra;
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  // The shell points standard output at a device that refuses every write.
  TemporaryFolder folder;
  // The word after the script becomes $0, so the program's path needs no quoting inside the
  // script. exec replaces the shell, which makes the exit code the program's own.
  ProcessRun run = RunProcess("/bin/sh", {"-c", "exec \"$0\" --help >/dev/full", program},
                              folder.path().string(), {});
  EXPECT_EQ(run.exit_code, 1);
  // Only standard output is redirected, so the complaint still arrives in run.err.
  EXPECT_NE(run.err.find("cannot write to standard output"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace veltra::testkit
