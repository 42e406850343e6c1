/*
 * Exercises opening, closing, measuring and transferring through DOS handles on files in a scratch
 * folder. The state the calls share is the handle's file position: a transfer advances it, a
 * nonzero offset sets it and FileLength returns it to the start. The count given to TransferBlock
 * is both the request and the answer, so it is set again wherever the last call may have changed
 * it. Failures come back as 256 plus the DOS code.
 */
#include "dosfile/handle_io.hpp"

#include <gtest/gtest.h>

#include "testkit/boards/file_bytes.hpp"
#include "testkit/checks/dos_folder.hpp"

namespace veltra {
namespace {

class HandleIo : public testkit::DosFolderTest {
 protected:
  // Opens a file of the folder; the handle, or 0 with the result code in `result`.
  std::uint16_t Open(platform::Dos& dos, std::string_view name, std::uint8_t mode, int& result) {
    // A failed open does not touch the handle, so this 0 is what the caller gets back on failure.
    std::uint16_t handle = 0;
    result = 0;
    OpenFile(dos, kOpenExisting, name, mode, 0, handle, result);
    return handle;
  }
  // Writes a file of the folder and opens it, failing the test when it cannot.
  std::uint16_t OpenNew(platform::Dos& dos, const std::string& name, const std::string& bytes,
                        std::uint8_t mode) {
    WriteFile(name, bytes);
    int result = -1;
    std::uint16_t handle = Open(dos, name, mode, result);
    // An ASSERT cannot be used in a function that returns a value, so after a failure the test
    // goes on with handle 0.
    EXPECT_EQ(result, 0) << name;
    return handle;
  }
};

TEST_F(HandleIo, ResultCodesCarryTheDosErrorAbove256) {
  WriteFile("plain.dat", "x");
  WriteFile("locked.dat", "x");
  // Comes after the file is written, since it takes the write permission away.
  MakeReadOnly("locked.dat");
  platform::HostDos dos = Dos();
  // The codes are 256 plus 2 for a missing file, 3 for a missing folder, 5 for access denied and
  // 12 for an invalid open mode. The ten bytes of the second name are nine characters and a
  // closing NUL, which is accepted.
  struct Case {
    std::string_view name;
    std::uint8_t mode;
    int result;
  } const cases[] = {
      {"PLAIN.DAT", kReadWrite, 0},
      {std::string_view("PLAIN.DAT\0", 10), kReadDenyNone, 0},
      {"MISSING.DAT", kReadDenyNone, 258},
      {"NOSUCH\\PLAIN.DAT", kReadDenyNone, 259},
      {"LOCKED.DAT", kReadWrite, 261},
      {"LOCKED.DAT", kReadDenyNone, 0},
      {"PLAIN.DAT", 0x07, 268},
  };
  for (const Case& c : cases) {
    int result = -1;
    std::uint16_t handle = Open(dos, c.name, c.mode, result);
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(handle != 0, c.result == 0) << c.name;
    if (handle != 0) OpenFile(dos, kClose, "", 0, 0, handle, result);
  }
}

TEST_F(HandleIo, AnEmptyNameClosesWhateverTheFunctionCode) {
  WriteFile("plain.dat", "x");
  platform::HostDos dos = Dos();
  for (int function_code : {kClose, kOpenExisting, 7}) {
    int result = -1;
    std::uint16_t handle = Open(dos, "plain.dat", kReadWrite, result);
    ASSERT_EQ(result, 0);
    // The empty name alone decides: even kOpenExisting and the unknown code 7 close the handle.
    OpenFile(dos, function_code, "", 0, 0, handle, result);
    EXPECT_EQ(result, 0) << function_code;
    EXPECT_NE(handle, 0) << "the caller clears its own handle";
    // Closing the old number again must fail with 256 + 6, which proves that the first call did
    // close it.
    OpenFile(dos, kClose, "", 0, 0, handle, result);
    EXPECT_EQ(result, 262) << "closed already";
  }
}

TEST_F(HandleIo, AReadPastTheEndIsShortThenEmptyAndNoFailure) {
  platform::HostDos dos = Dos();
  std::uint16_t handle = OpenNew(dos, "seclevel.dat", std::string(600, 'L'), kReadDenyNone);
  int result = -1;
  std::string buffer(1024, ' ');
  std::size_t count = 1024;
  TransferBlock(dos, handle, kTransferRead, 0, buffer, count, result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(count, 600u);
  // The first read put 600 here. Offset 0 goes on from the position reached, the end of the file,
  // so the second read moves nothing.
  count = 1024;
  TransferBlock(dos, handle, kTransferRead, 0, buffer, count, result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(count, 0u);
  count = 10;
  TransferBlock(dos, handle, kTransferRead, 5000, buffer, count, result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(count, 0u);
}

TEST_F(HandleIo, FileLengthBeyond64KbRewindsForATransferAtOffsetZero) {
  // The length is more than 65,535, so it would be cut short in 16 bits.
  std::string bytes(70'000, 'u');
  bytes.replace(0, 6, "HEADER");
  platform::HostDos dos = Dos();
  std::uint16_t handle = OpenNew(dos, "allusers.dat", bytes, kReadWrite);
  int result = -1;
  std::string buffer(16, ' ');
  std::size_t count = 16;
  // Takes the position away from the start, so that the rewind by FileLength can be seen.
  TransferBlock(dos, handle, kTransferRead, 40'000, buffer, count, result);
  ASSERT_EQ(result, 0);

  std::int64_t length = 0;
  FileLength(dos, handle, length, result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(length, 70'000);
  count = 6;
  // Reads where the handle stands. Without the rewind that would be byte 70,000, and HEADER would
  // not come back.
  TransferBlock(dos, handle, kTransferRead, 0, buffer, count, result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(buffer.substr(0, 6), "HEADER");
}

TEST_F(HandleIo, OffsetZeroTransfersAtTheCurrentPosition) {
  platform::HostDos dos = Dos();
  std::uint16_t handle = OpenNew(dos, "allusers.dat", "0123456789ABCDEFGHIJ", kReadWrite);
  int result = -1;
  std::string buffer(4, ' ');
  std::size_t count = 4;
  TransferBlock(dos, handle, kTransferRead, 10, buffer, count, result);
  ASSERT_EQ(buffer, "ABCD");
  TransferBlock(dos, handle, kTransferRead, 0, buffer, count, result);
  EXPECT_EQ(buffer, "EFGH");
  std::string patch = "**";
  count = 2;
  TransferBlock(dos, handle, kTransferWrite, 0, patch, count, result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(count, 2u);
  OpenFile(dos, kClose, "", 0, 0, handle, result);
  EXPECT_EQ(testkit::ReadFileBytes(Here("allusers.dat")), "0123456789ABCDEFGH**");
}

TEST_F(HandleIo, ACountBeyondTheBufferMovesOnlyTheBuffer) {
  platform::HostDos dos = Dos();
  std::uint16_t handle = OpenNew(dos, "allusers.dat", std::string(100, 'u'), kReadWrite);
  int result = -1;
  std::string record(16, ' ');
  std::size_t count = 64;
  // The span covers half of the record. The request for 64 is held to 8, and the blanks in the
  // other half show that nothing was written past the span.
  TransferBlock(dos, handle, kTransferRead, 0, std::span<char>(record.data(), 8), count, result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(count, 8u);
  EXPECT_EQ(record, std::string(8, 'u') + std::string(8, ' '));
  count = 1;
  // The code 2 is neither a read nor a write and gives 256 + 1.
  TransferBlock(dos, handle, 2, 0, record, count, result);
  EXPECT_EQ(result, 257);
}

}  // namespace
}  // namespace veltra
