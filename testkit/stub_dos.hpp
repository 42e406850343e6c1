// A DOS that knows no files: every request is refused. For tests of screens that need only the
// version, and of what the program does when a file routine fails.
#pragma once

#include <vector>

#include "platform/dos.hpp"

namespace veltra::testkit {

// Answers each DOS call with a fixed result and touches no real file. Most calls return an error
// and leave their output parameters as they came, so a caller must not read them after a refusal.
// What it does keep is the version, the handles passed to Close and the critical error handler,
// which a test can set or look at.
class StubDos : public platform::Dos {
 public:
  explicit StubDos(int version = 500) : version_(version) {}
  void set_version(int version) { version_ = version; }
  const std::vector<std::uint16_t>& closed_handles() const { return closed_; }

  void Version(std::uint8_t& major, std::uint8_t& minor) override {
    // The version is packed as major times 100 plus minor: 500 gives 5 and 0, 622 gives 6 and 22.
    major = static_cast<std::uint8_t>(version_ / 100);
    minor = static_cast<std::uint8_t>(version_ % 100);
  }
  platform::DosError Open(std::string_view, std::uint8_t, std::uint16_t&) override {
    return platform::dos_error::kFileNotFound;
  }
  platform::DosError Close(std::uint16_t handle) override {
    // Noted before the refusal, in call order and with repeats, so a test can see which handles
    // the program tried to close.
    closed_.push_back(handle);
    return platform::dos_error::kInvalidHandle;
  }
  platform::DosError Read(std::uint16_t, std::span<char>, std::size_t&) override {
    return platform::dos_error::kInvalidHandle;
  }
  platform::DosError Write(std::uint16_t, std::span<const char>, std::size_t&) override {
    return platform::dos_error::kInvalidHandle;
  }
  platform::DosError Seek(std::uint16_t, std::int64_t, platform::SeekMethod,
                          std::int64_t&) override {
    return platform::dos_error::kInvalidHandle;
  }
  platform::DosError Commit(std::uint16_t) override { return platform::dos_error::kInvalidHandle; }
  platform::DosError IsDiskFile(std::uint16_t, bool&) override {
    return platform::dos_error::kInvalidHandle;
  }
  platform::DosError NamesOpenFile(std::string_view, std::uint16_t, bool&) override {
    return platform::dos_error::kInvalidHandle;
  }
  platform::DosError FindFirst(std::string_view, std::uint8_t, platform::FindState&) override {
    // A search ends as one without matches, unlike Open, which reports a missing file.
    return platform::dos_error::kNoMoreFiles;
  }
  platform::DosError FindNext(platform::FindState&) override {
    return platform::dos_error::kNoMoreFiles;
  }
  std::uint8_t CurrentDrive() override { return 2; }
  // Reports success but changes nothing: CurrentDrive still answers 2.
  platform::DosError SelectDrive(std::uint8_t) override { return 0; }
  platform::DosError CurrentDirectory(std::uint8_t, std::string& path) override {
    // Succeeds with an empty path, clearing whatever the caller's string held.
    path.clear();
    return 0;
  }
  platform::DosError ChangeDirectory(std::string_view) override {
    return platform::dos_error::kPathNotFound;
  }
  platform::DosError MakeDirectory(std::string_view) override {
    return platform::dos_error::kAccessDenied;
  }
  platform::DosError RemoveDirectory(std::string_view) override {
    return platform::dos_error::kPathNotFound;
  }
  std::vector<std::string> Environment() override { return {}; }
  platform::CriticalErrorHandler* CriticalHandler() override { return handler_; }
  // The pointer is only stored and handed back; this class neither calls nor deletes it.
  void SetCriticalHandler(platform::CriticalErrorHandler* handler) override { handler_ = handler; }

 private:
  int version_;
  std::vector<std::uint16_t> closed_;
  platform::CriticalErrorHandler* handler_ = nullptr;
};

}  // namespace veltra::testkit
