// A journal file in memory that behaves as the host's mapped one: what is stored into its room
// is in the bytes at once, space asked for reads as zeros until stored into, and Finish trims
// the bytes to what the file keeps. So the bytes a test reads before Finish are those a killed
// run leaves; it counts syncs.
//
//   std::string bytes;
//   JournalWriter writer(std::make_unique<testkit::MemoryJournalFile>(bytes), ...);
#pragma once

#include <cstring>
#include <span>
#include <string>

#include "platform/journal_host.hpp"

namespace veltra::testkit {

class MemoryJournalFile : public platform::AppendFile {
 public:
  explicit MemoryJournalFile(std::string& bytes, int* syncs = nullptr)
      : bytes_(bytes), syncs_(syncs) {}

  // The room goes a little beyond what is asked, as a host's window does.
  int Room(std::size_t at_least, std::span<char>& room) override {
    room_start_ = kept_;
    bytes_.resize(kept_ + at_least + kSlack, '\0');
    room = std::span<char>(bytes_.data() + kept_, at_least + kSlack);
    return 0;
  }
  void Keep(std::size_t bytes) override { kept_ = room_start_ + bytes; }
  int WriteAt(std::int64_t offset, std::span<const char> bytes) override {
    std::memcpy(bytes_.data() + offset, bytes.data(), bytes.size());
    return 0;
  }
  int Sync() override {
    if (syncs_ != nullptr) ++*syncs_;
    return 0;
  }
  int Finish() override {
    bytes_.resize(kept_);
    return 0;
  }

 private:
  static constexpr std::size_t kSlack = 1000;
  std::string& bytes_;
  int* syncs_;
  std::size_t room_start_ = 0;
  std::size_t kept_ = 0;
};

}  // namespace veltra::testkit
