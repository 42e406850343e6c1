// The pass's view of a file over POSIX: windows are shared mappings, a byte is changed with a
// compare-and-swap, and a file cut under an open window is a fault the program sees, never a
// crash; a bus error anywhere else still ends the process as it would without windows.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/posix/dos_posix.hpp"
#include "platform/posix/owned_descriptor.hpp"
#include "testkit/boards/file_bytes.hpp"
#include "testkit/checks/dos_folder.hpp"

namespace veltra::platform {
namespace {

namespace fs = std::filesystem;
const std::size_t kPage = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));

// Three pages of a byte pattern.
std::string Pattern() {
  std::string bytes(3 * kPage, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 26);
  return bytes;
}

// ALLUSERS.DAT of three pages of the pattern, open for reading and writing, on what the DOS
// services take for a local disk, whatever holds the test's folder.
class DosPosixWindowTest : public testkit::DosFolderTest {
 protected:
  void SetUp() override {
    dos.SetFileSystemProbe([](int) { return FileSystemKind::kLocal; });
    WriteFile("allusers.dat", Pattern());
    ASSERT_EQ(dos.Open("ALLUSERS.DAT", kReadWrite, handle), dos_error::kNone);
  }

  DosPosix dos = Dos();
  std::uint16_t handle = 0;
};

// The two ways the pass swaps a byte of a mapped window: through the DOS services, or in
// place, without a call, where the window offers its bytes so.
enum class SwapBy { kCall, kInPlace };

class DosPosixSwapTest : public DosPosixWindowTest, public ::testing::WithParamInterface<SwapBy> {
 protected:
  SwapOutcome Swap(FileWindow& window, std::int64_t at, std::uint8_t expected,
                   std::uint8_t desired) {
    if (GetParam() == SwapBy::kInPlace) {
      EXPECT_NE(window.in_place, nullptr);
      if (window.in_place == nullptr) return SwapOutcome::kFaulted;
      return SwapInPlace(window, at, expected, desired);
    }
    SwapOutcome outcome = SwapOutcome::kFaulted;
    EXPECT_EQ(dos.SwapByte(window, at, expected, desired, outcome), dos_error::kNone);
    return outcome;
  }
};

INSTANTIATE_TEST_SUITE_P(Ways, DosPosixSwapTest, ::testing::Values(SwapBy::kCall, SwapBy::kInPlace),
                         [](const auto& info) {
                           return info.param == SwapBy::kCall ? "call" : "in_place";
                         });

TEST_P(DosPosixSwapTest, ASwapChangesTheByteOnlyWhenItHoldsTheValueExpected) {
  const std::string bytes = Pattern();
  FileWindow window;
  // From an offset inside a page, and asking for more than the file holds.
  const std::int64_t start = static_cast<std::int64_t>(kPage) + 100;
  ASSERT_EQ(dos.OpenWindow(handle, start, 4 * kPage, window), dos_error::kNone);
  ASSERT_EQ(window.size, bytes.size() - static_cast<std::size_t>(start));
  EXPECT_EQ(std::string(window.bytes, 10), bytes.substr(static_cast<std::size_t>(start), 10));

  const std::int64_t at = start + 5;
  const auto held = static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(at)]);
  EXPECT_EQ(Swap(window, at, held + 1, '#'), SwapOutcome::kHeldOther);
  EXPECT_EQ(Swap(window, at, held, '#'), SwapOutcome::kSwapped);
  EXPECT_FALSE(dos.WindowFaulted(window));
  dos.CloseWindow(window);

  std::string expected = bytes;
  expected[static_cast<std::size_t>(at)] = '#';
  EXPECT_EQ(testkit::ReadFileBytes(Here("allusers.dat")), expected);
}

TEST_F(DosPosixWindowTest, AWindowOfAFileOpenedForReadingIsNeverWritten) {
  std::uint16_t reading = 0;
  ASSERT_EQ(dos.Open("ALLUSERS.DAT", kReadDenyNone, reading), dos_error::kNone);
  FileWindow window;
  ASSERT_EQ(dos.OpenWindow(reading, 0, kPage, window), dos_error::kNone);
  EXPECT_EQ(window.in_place, nullptr);
  SwapOutcome outcome = SwapOutcome::kSwapped;
  EXPECT_EQ(dos.SwapByte(window, 0, 'a', 'z', outcome), dos_error::kAccessDenied);
  dos.CloseWindow(window);
  EXPECT_EQ(testkit::ReadFileBytes(Here("allusers.dat")), Pattern());
}

// Where the file lies decides how its window is made: mapped on a local disk, so that a byte
// is swapped in place; on a network or FUSE file system a copy, other writers' bytes not shown,
// and each swap reads the byte again and writes it alone, so that no page goes back whole over
// another node's writes.
TEST_F(DosPosixWindowTest, TheFileSystemDecidesBetweenAMappingAndPositionedWrites) {
  const struct {
    FileSystemKind kind;
    bool mapped;
  } cases[] = {{FileSystemKind::kLocal, true}, {FileSystemKind::kRemote, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mapped ? "local" : "remote");
    WriteFile("allusers.dat", Pattern());
    std::vector<int> asked;
    dos.SetFileSystemProbe([&](int fd) {
      asked.push_back(fd);
      return c.kind;
    });
    FileWindow window;
    ASSERT_EQ(dos.OpenWindow(handle, 0, 3 * kPage, window), dos_error::kNone);
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(window.live, c.mapped);
    EXPECT_EQ(window.in_place != nullptr, c.mapped);
    ASSERT_EQ(window.size, 3 * kPage);
    EXPECT_EQ(std::string(window.bytes, window.size), Pattern());

    // Another node writes two bytes of the first page.
    platform::OwnedDescriptor node(::open(Here("allusers.dat").c_str(), O_RDWR | O_CLOEXEC));
    ASSERT_EQ(::pwrite(node.get(), "#=", 2, 10), 2);
    EXPECT_EQ(window.bytes[10] == '#', c.mapped);
    SwapOutcome outcome = SwapOutcome::kSwapped;
    // The byte the node wrote is seen, by a look at the file, and left.
    ASSERT_EQ(dos.SwapByte(window, 11, 'a' + 11, 'Z', outcome), dos_error::kNone);
    EXPECT_EQ(outcome, SwapOutcome::kHeldOther);
    ASSERT_EQ(dos.SwapByte(window, 12, 'a' + 12, 'Z', outcome), dos_error::kNone);
    EXPECT_EQ(outcome, SwapOutcome::kSwapped);
    dos.CloseWindow(window);
    std::string expected = Pattern();
    expected.replace(10, 3, "#=Z");
    EXPECT_TRUE(testkit::ReadFileBytes(Here("allusers.dat")) == expected);
  }
}

// Another process cuts the file to inside its first page while a window shows all three: the
// pages that went read as zeros and are told of, a swap there is a fault, and the file keeps
// the length the cut gave it.
TEST_F(DosPosixWindowTest, AFileCutUnderAnOpenWindowIsAFaultAndNeverACrash) {
  FileWindow window;
  ASSERT_EQ(dos.OpenWindow(handle, 0, 3 * kPage, window), dos_error::kNone);
  fs::resize_file(Here("allusers.dat"), 100);

  EXPECT_EQ(window.bytes[2 * kPage + 7], '\0');
  EXPECT_TRUE(dos.WindowFaulted(window));
  SwapOutcome outcome = SwapOutcome::kSwapped;
  ASSERT_EQ(dos.SwapByte(window, 50, 'a' + 50 % 26, '#', outcome), dos_error::kNone);
  EXPECT_EQ(outcome, SwapOutcome::kFaulted);
  std::int64_t size = 0;
  ASSERT_EQ(dos.FileSize(handle, size), dos_error::kNone);
  EXPECT_EQ(size, 100);
  dos.CloseWindow(window);
  EXPECT_EQ(fs::file_size(Here("allusers.dat")), 100u);

  // A window opened now shows what the file holds, and no fault.
  ASSERT_EQ(dos.OpenWindow(handle, 0, 3 * kPage, window), dos_error::kNone);
  EXPECT_EQ(window.size, 100u);
  EXPECT_FALSE(dos.WindowFaulted(window));
}

// A swap whose own page went since the window opened faults, and its store lands nowhere.
TEST_P(DosPosixSwapTest, ASwapIntoAPageCutAwayFaultsWithoutGrowingTheFile) {
  FileWindow window;
  ASSERT_EQ(dos.OpenWindow(handle, 0, 3 * kPage, window), dos_error::kNone);
  fs::resize_file(Here("allusers.dat"), kPage);
  const std::int64_t at = static_cast<std::int64_t>(2 * kPage) + 3;
  EXPECT_EQ(Swap(window, at, 0, '#'), SwapOutcome::kFaulted);
  dos.CloseWindow(window);
  EXPECT_EQ(fs::file_size(Here("allusers.dat")), kPage);
}

// Killed by SIGBUS, or, in a build with AddressSanitizer (whose handler the program's passes
// a bus error outside its windows on to), ended by the sanitizer's report of it.
bool EndedByABusError(int status) {
  if (WIFSIGNALED(status)) return WTERMSIG(status) == SIGBUS;
#if defined(__SANITIZE_ADDRESS__)
  return WIFEXITED(status) && WEXITSTATUS(status) == 1;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return WIFEXITED(status) && WEXITSTATUS(status) == 1;
#endif
#endif
  return false;
}

// Outside every window a bus error is the program's own fault and ends it, as without windows.
TEST_F(DosPosixWindowTest, ABusErrorOutsideEveryWindowStillEndsTheProcess) {
  WriteFile("other.dat", Pattern());
  auto touch_cut_mapping = [this] {
    FileWindow window;
    // A window is open on one file while a mapping of another, not a window, loses its pages.
    if (dos.OpenWindow(handle, 0, kPage, window) != dos_error::kNone) ::_exit(3);
    OwnedDescriptor other(::open(Here("other.dat").c_str(), O_RDWR));
    void* mapped = ::mmap(nullptr, 3 * kPage, PROT_READ, MAP_SHARED, other.get(), 0);
    if (mapped == MAP_FAILED || ::ftruncate(other.get(), 0) != 0) ::_exit(4);
    volatile char byte = static_cast<const char*>(mapped)[2 * kPage];
    (void)byte;
    ::_exit(0);
  };
  EXPECT_EXIT(touch_cut_mapping(), EndedByABusError, "");
}

}  // namespace
}  // namespace veltra::platform
