// The manual page renders without a warning from either formatter and names this version.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "built_programs.hpp"
#include "runtime/version.hpp"
#include "testkit/boards/board_builder.hpp"
#include "testkit/boards/file_bytes.hpp"
#include "testkit/boards/scratch_folder.hpp"
#include "testkit/posix/process_run.hpp"

namespace veltra::testkit {
namespace {

namespace fs = std::filesystem;

// The tool's path along PATH; empty when it is not installed.
std::string FindTool(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path == nullptr ? "/usr/bin:/bin" : path);
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    if (folder.empty()) continue;
    fs::path candidate = fs::path(folder) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return {};
}

struct Formatter {
  friend void PrintTo(const Formatter& f, std::ostream* out) { *out << f.name; }
  const char* name;
  std::vector<std::string> arguments;  // the page is added last
};

class ManualPage : public ::testing::TestWithParam<Formatter> {};

TEST_P(ManualPage, RendersWithoutWarnings) {
  const Formatter& formatter = GetParam();
  std::string tool = FindTool(formatter.name);
  ASSERT_FALSE(tool.empty()) << formatter.name
                             << " is not installed: scripts/install-deps test installs it";
  // The page this build installs, and the one the Windows build writes out as text.
  for (const char* page : {built::kManualPage, built::kWindowsManualPage}) {
    std::vector<std::string> arguments = formatter.arguments;
    arguments.emplace_back(page);
    TemporaryFolder folder;
    ProcessRun run = RunProcess(tool, arguments, folder.path().string(), {"LC_ALL=C.UTF-8"});
    EXPECT_EQ(run.exit_code, 0) << page << "\n" << run.err;
    EXPECT_EQ(run.err, "") << page;
    EXPECT_EQ(run.out, "") << page;
  }
}

// Each build's page tells of its own host: where journals are kept, how drive letters and
// PATH are read, what the examples type.
TEST(ManualPageHosts, EachDescribesItsOwnPathsDrivesAndJournalFolder) {
  struct Host {
    const char* page;
    std::vector<std::string> has;
    std::vector<std::string> has_not;
  } const hosts[] = {
      {built::kManualPage,
       {"$XDG_STATE_HOME/veltra/", "VELTRA_DRIVE_", "separated by colons", "/srv/bbs"},
       {"LOCALAPPDATA", "semicolons", "host posix", "host windows"}},
      {built::kWindowsManualPage,
       {"%LOCALAPPDATA%\\e\\%veltra\\e", ".B LOCALAPPDATA", "separated by semicolons",
        "the system's own drives", "cd /d C:\\e\\%WILDCAT", "Ctrl\\-Break",
        "closing the console window", "143", "Sub\\exE1"},
       // Only what holds on Windows: no job control, signals, inodes or terminal pages.
       {"XDG_STATE_HOME", "VELTRA_DRIVE_", "by colons", "/srv/", "~/", ".B TERM", "host posix",
        "host windows", "Job control", "kill \\-9", "ulimit", "device and inode", "SIGPIPE",
        ".BR stty", "terminfo", "Sub\\(ss"}},
  };
  for (const Host& host : hosts) {
    std::string page = ReadFileBytes(host.page);
    for (const std::string& part : host.has) {
      EXPECT_NE(page.find(part), std::string::npos) << host.page << ": " << part;
    }
    for (const std::string& part : host.has_not) {
      EXPECT_EQ(page.find(part), std::string::npos) << host.page << ": " << part;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Formatters, ManualPage,
                         ::testing::Values(Formatter{"mandoc", {"-T", "lint", "-W", "all"}},
                                           Formatter{"groff",
                                                     {"-ww", "-z", "-b", "-man", "-Tutf8"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ManualPageTitle, NamesTheProgramVersion) {
  std::string page = ReadFileBytes(built::kManualPage);
  std::string title = page.substr(0, page.find('\n'));
  EXPECT_TRUE(title.starts_with(".TH VELTRA 1 ")) << title;
  EXPECT_NE(title.find("\"veltra " + std::string(ProgramVersion()) + "\""), std::string::npos)
      << title;
}

// The page explains every number a report can show, and says where to look further.
TEST(ManualPageDiagnostics, ExplainEveryReportedNumber) {
  std::string page = ReadFileBytes(built::kManualPage);
  for (const char* section : {".SH DIAGNOSTICS", ".SH \"SEE ALSO\"", ".SH AUTHORS"}) {
    EXPECT_NE(page.find(section), std::string::npos) << section;
  }
  std::size_t from = page.find(".SH DIAGNOSTICS");
  std::string diagnostics = page.substr(from, page.find(".SH ", from + 1) - from);
  EXPECT_NE(diagnostics.find("ECode error:"), std::string::npos);
  for (const char* number : {"258", "259", "260", "261", "262", "285", "286", "287", "288", "339",
                             "5", "6", "7", "9", "57", "70", "71", "72"}) {
    EXPECT_NE(diagnostics.find(".B " + std::string(number) + "\n"), std::string::npos) << number;
  }
}

}  // namespace
}  // namespace veltra::testkit
