// The DOS services every host gives, held to one contract: these cases run against the POSIX
// host's services natively and against the Windows host's under Wine. What a host adds of its
// own (its error codes, drive letters, sharing, attribute bits) is tested beside it, in posix/
// and windows/.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/host_dos.hpp"
#include "testkit/boards/file_bytes.hpp"
#include "testkit/checks/dos_folder.hpp"

namespace veltra::platform {
namespace {

namespace fs = std::filesystem;

using DosContract = testkit::DosFolderTest;

// One handle carries a single position through every seek, read and write here, so each step
// starts where the one before it ended.
TEST_F(DosContract, HandlesReadWriteAndSeekWithSixtyFourBitOffsets) {
  WriteFile("allusers.dat", "0123456789");
  HostDos dos = Dos();
  std::uint16_t handle = 0;
  ASSERT_EQ(dos.Open("ALLUSERS.DAT", kReadWrite, handle), dos_error::kNone);
  EXPECT_EQ(handle, 5);  // 0-4 are the standard devices

  std::int64_t position = -1;
  // Three back from the end of ten bytes is 10 - 3 = 7, which leaves just "789" to read.
  ASSERT_EQ(dos.Seek(handle, -3, SeekMethod::kFromEnd, position), dos_error::kNone);
  EXPECT_EQ(position, 7);
  std::string buffer(8, '.');
  std::size_t moved = 0;
  // Eight bytes are asked for and three are left: a short read is a success, with the count in
  // moved, and the dots show that the rest of the buffer is not touched.
  ASSERT_EQ(dos.Read(handle, buffer, moved), dos_error::kNone);
  EXPECT_EQ(moved, 3u);
  EXPECT_EQ(buffer, "789.....");

  const std::int64_t far = 5'000'000'000;  // past every 32-bit offset
  // Seeking past the end is no error. Cut to 32 bits this offset would be 705,032,704, and the end
  // found after the write would fall there instead of at far + 1.
  ASSERT_EQ(dos.Seek(handle, far, SeekMethod::kFromStart, position), dos_error::kNone);
  ASSERT_EQ(dos.Write(handle, std::string_view("Z"), moved), dos_error::kNone);
  EXPECT_EQ(moved, 1u);
  ASSERT_EQ(dos.Seek(handle, 0, SeekMethod::kFromEnd, position), dos_error::kNone);
  EXPECT_EQ(position, far + 1);
  EXPECT_EQ(dos.Commit(handle), dos_error::kNone);

  EXPECT_EQ(dos.Close(handle), dos_error::kNone);
  // Nothing was opened since the first close, so the number still belongs to no file and both
  // calls must refuse it.
  EXPECT_EQ(dos.Close(handle), dos_error::kInvalidHandle);
  EXPECT_EQ(dos.Read(handle, buffer, moved), dos_error::kInvalidHandle);
}

// A positioned transfer is the move and the transfer in one: the position ends after the
// bytes moved, a read past the end moves nothing, and a closed handle is refused.
TEST_F(DosContract, PositionedTransfersMoveAndTransferAsOne) {
  WriteFile("allusers.dat", "0123456789");
  HostDos dos = Dos();
  std::uint16_t handle = 0;
  ASSERT_EQ(dos.Open("ALLUSERS.DAT", kReadWrite, handle), dos_error::kNone);
  std::string buffer(4, '.');
  std::size_t moved = 0;
  // Two of the ten bytes lie at or after offset 8, so the position ends at 8 + 2 = 10, not at 8 +
  // 4.
  ASSERT_EQ(dos.ReadAt(handle, 8, buffer, moved), dos_error::kNone);
  EXPECT_EQ(moved, 2u);
  EXPECT_EQ(buffer, "89..");
  std::int64_t position = -1;
  // A move of zero from the current position changes nothing and reports where the last transfer
  // left it.
  ASSERT_EQ(dos.Seek(handle, 0, SeekMethod::kFromCurrent, position), dos_error::kNone);
  EXPECT_EQ(position, 10);
  // Reading beyond the end is told by a count of zero, not by an error code, so callers have to
  // look at moved.
  ASSERT_EQ(dos.ReadAt(handle, 40, buffer, moved), dos_error::kNone);
  EXPECT_EQ(moved, 0u);
  // Replaces "34" at offsets 3 and 4 and leaves the position at 5, where the plain read below
  // picks up "5678".
  ASSERT_EQ(dos.WriteAt(handle, 3, std::string_view("ab"), moved), dos_error::kNone);
  EXPECT_EQ(moved, 2u);
  ASSERT_EQ(dos.Read(handle, buffer, moved), dos_error::kNone);  // on from where the write ended
  EXPECT_EQ(buffer.substr(0, moved), "5678");
  std::string whole(12, '.');
  // Twelve bytes are asked for and ten come back: a write inside the file does not change its
  // length.
  ASSERT_EQ(dos.ReadAt(handle, 0, whole, moved), dos_error::kNone);
  EXPECT_EQ(whole.substr(0, moved), "012ab56789");
  EXPECT_EQ(dos.Commit(handle), dos_error::kNone);
  const std::int64_t far = 5'000'000'000;
  ASSERT_EQ(dos.WriteAt(handle, far, std::string_view("Z"), moved), dos_error::kNone);
  ASSERT_EQ(dos.Seek(handle, 0, SeekMethod::kFromEnd, position), dos_error::kNone);
  EXPECT_EQ(position, far + 1);
  EXPECT_EQ(dos.Close(handle), dos_error::kNone);
  EXPECT_EQ(dos.ReadAt(handle, 1, buffer, moved), dos_error::kInvalidHandle);
  EXPECT_EQ(dos.WriteAt(handle, 1, std::string_view("x"), moved), dos_error::kInvalidHandle);
}

// A missing last part of the name is a file not found, while a missing folder on the way, or a
// file standing where a folder should be, is a path not found. The read-only file still opens for
// reading.
TEST_F(DosContract, OpenRefusesWithTheCodesDosGives) {
  WriteFile("plain.dat", "x");
  WriteFile("locked.dat", "x");
  // Done after the write, since the content has to be in place before the file refuses writers.
  MakeReadOnly("locked.dat");
  fs::create_directories(Here("folder"));
  HostDos dos = Dos();
  struct Case {
    const char* name;
    std::uint8_t mode;
    DosError error;
  } const cases[] = {
      {"PLAIN.DAT", kReadDenyNone, dos_error::kNone},
      {"PLAIN.DAT", 0x42, dos_error::kNone},
      {"PLAIN.DAT", 0x82, dos_error::kNone},  // not inherited: no meaning here
      {"PLAIN.DAT", 0x03, dos_error::kInvalidAccessMode},
      {"PLAIN.DAT", 0x0A, dos_error::kInvalidAccessMode},
      {"PLAIN.DAT", 0x70, dos_error::kInvalidAccessMode},
      {"LOCKED.DAT", kReadDenyNone, dos_error::kNone},
      {"LOCKED.DAT", kReadWrite, dos_error::kAccessDenied},
      {"LOCKED.DAT", 0x01, dos_error::kAccessDenied},
      {"FOLDER", kReadDenyNone, dos_error::kAccessDenied},
      {"MISSING.DAT", kReadDenyNone, dos_error::kFileNotFound},
      {"NOSUCH\\PLAIN.DAT", kReadDenyNone, dos_error::kPathNotFound},
      {"PLAIN.DAT\\X", kReadDenyNone, dos_error::kPathNotFound},
      {"", kReadDenyNone, dos_error::kFileNotFound},
  };
  for (const Case& c : cases) {
    // Zero marks "no handle given": it is a standard device's number, so an open that succeeds
    // gives another.
    std::uint16_t handle = 0;
    EXPECT_EQ(dos.Open(c.name, c.mode, handle), c.error) << c.name << " mode " << int{c.mode};
    // Closed before the next case, so that no case meets a file still held open by an earlier one.
    if (handle != 0) dos.Close(handle);
  }
}

// The file itself may be written; it is the mode the handle was opened with that refuses the
// transfer.
TEST_F(DosContract, TransferAgainstTheHandlesAccessIsRefused) {
  WriteFile("plain.dat", "abc");
  HostDos dos = Dos();
  std::uint16_t handle = 0;
  ASSERT_EQ(dos.Open("plain.dat", kReadDenyNone, handle), dos_error::kNone);
  std::size_t moved = 0;
  EXPECT_EQ(dos.Write(handle, std::string_view("x"), moved), dos_error::kAccessDenied);
}

TEST_F(DosContract, HandlesRunOutAndAreReusedLowestFirst) {
  WriteFile("plain.dat", "x");
  HostDos dos = Dos();
  std::vector<std::uint16_t> handles;
  std::uint16_t handle = 0;
  // Any error ends the loop, so the open after it checks that the reason was running out of
  // handles.
  while (dos.Open("plain.dat", kReadDenyNone, handle) == dos_error::kNone)
    handles.push_back(handle);
  EXPECT_EQ(dos.Open("plain.dat", kReadDenyNone, handle), dos_error::kTooManyOpenFiles);
  // Has to stop the test on failure, because handles[3] is used next.
  ASSERT_GT(handles.size(), 100u);
  // No open succeeds until a handle is given up; the number freed here is the one the next open
  // must return.
  ASSERT_EQ(dos.Close(handles[3]), dos_error::kNone);
  ASSERT_EQ(dos.Open("plain.dat", kReadDenyNone, handle), dos_error::kNone);
  EXPECT_EQ(handle, handles[3]);
}

TEST_F(DosContract, DirectoriesAreMadeAndRemovedOnce) {
  HostDos dos = Dos();
  ASSERT_EQ(dos.MakeDirectory("Upload"), dos_error::kNone);
  EXPECT_TRUE(fs::is_directory(Here("Upload")));
  // The folder was made as "Upload": names that differ only in case are the same folder, so this
  // is a duplicate.
  EXPECT_EQ(dos.MakeDirectory("UPLOAD"), dos_error::kAccessDenied);
  EXPECT_EQ(dos.MakeDirectory("NOSUCH\\NEW"), dos_error::kPathNotFound);
  WriteFile("Upload/file.zip", "x");
  EXPECT_EQ(dos.RemoveDirectory("UPLOAD"), dos_error::kAccessDenied);
  // Emptied first, so that the next refusal can come only from the folder being the current one,
  // which has its own code.
  fs::remove(Here("Upload/file.zip"));
  ASSERT_EQ(dos.ChangeDirectory("UPLOAD"), dos_error::kNone);
  // Named by its full path, because from inside the folder a bare "UPLOAD" would be looked for
  // beneath it.
  EXPECT_EQ(dos.RemoveDirectory(Here("Upload").string()), dos_error::kRemoveCurrentDirectory);
  ASSERT_EQ(dos.ChangeDirectory(".."), dos_error::kNone);
  EXPECT_EQ(dos.RemoveDirectory("UPLOAD"), dos_error::kNone);
  EXPECT_EQ(dos.RemoveDirectory("UPLOAD"), dos_error::kPathNotFound);
}

TEST_F(DosContract, ReportsVersionFiveAndTheEnvironmentGiven) {
  HostDos dos = Dos({"PATH=/bin", "COMSPEC=C:\\COMMAND.COM"});
  std::uint8_t major = 0;
  // Starts at 9 so that the expected 0 shows the call has set it.
  std::uint8_t minor = 9;
  dos.Version(major, minor);
  EXPECT_EQ(major, 5);
  EXPECT_EQ(minor, 0);
  // The strings come back whole and in the order given.
  EXPECT_EQ(dos.Environment(), (std::vector<std::string>{"PATH=/bin", "COMSPEC=C:\\COMMAND.COM"}));
  EXPECT_FALSE(HostDos().Environment().empty());
}

}  // namespace
}  // namespace veltra::platform
