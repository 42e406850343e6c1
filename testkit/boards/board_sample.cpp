#include "testkit/boards/board_sample.hpp"

#include <array>
#include <string>
#include <string_view>

namespace veltra::testkit {

namespace {

// splitmix64: the same sequence on every host and standard library, unlike the
// distributions of <random>.
class Sequence {
 public:
  explicit Sequence(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // 0 to bound - 1.
  std::uint64_t Below(std::uint64_t bound) { return Next() % bound; }

 private:
  std::uint64_t state_;
};

constexpr std::array<const char*, 12> kFirstNames = {"JOHN",  "MARY",  "ALICE", "BOB",
                                                     "CAROL", "DAVE",  "ERIN",  "FRANK",
                                                     "GRACE", "HEIDI", "IVAN",  "JUDY"};
constexpr std::array<const char*, 10> kLastNames = {"DOE",   "SMITH",  "JONES", "BROWN",  "MILLER",
                                                    "DAVIS", "WILSON", "MOORE", "TAYLOR", "CLARK"};

struct SampleLevel {
  std::uint16_t number;
  const char* name;
  int weight;  // how many users in a hundred hold it
};
constexpr std::array<SampleLevel, 8> kLevels = {{{10, "New User", 20},
                                                 {20, "Normal", 35},
                                                 {30, "Verified", 15},
                                                 {50, "Member", 12},
                                                 {5, "Twit", 5},
                                                 {80, "CoSysop", 5},
                                                 {100, "Sysop", 3},
                                                 {12345, "Archive", 5}}};

std::string LevelFor(Sequence& sequence) {
  std::uint64_t draw = sequence.Below(100);
  for (const SampleLevel& level : kLevels) {
    if (draw < static_cast<std::uint64_t>(level.weight)) return level.name;
    draw -= level.weight;
  }
  return "Guest";  // a level the security-level file does not define
}

std::uint8_t ProtocolFor(Sequence& sequence) {
  std::uint64_t draw = sequence.Below(100);
  if (draw < 70) return static_cast<std::uint8_t>(sequence.Below(11));       // built-in
  if (draw < 90) return static_cast<std::uint8_t>(11 + sequence.Below(10));  // external slot
  return static_cast<std::uint8_t>(21 + sequence.Below(235));                // unknown
}

}  // namespace

Board SampleBoard(const SampleOptions& options) {
  Board board;
  board.version = "3.50";
  board.name = "QUILLMOOR SAMPLE BOARD";
  board.record_length = options.record_length;
  for (const SampleLevel& level : kLevels) board.AddLevel(level.number, level.name);
  board.SetExternal(1, 'H', "HS/Link");
  board.SetExternal(2, 'M', "MPt");
  board.SetExternal(4, 'L', "Lynx");
  board.SetExternal(5, 'j', "Jmodem");  // a lower-case letter: not offered
  board.SetExternal(7, 'B', "BiModem");
  board.SetExternal(8, 'P', "");  // a letter without a name: not offered

  Sequence sequence(options.seed);
  board.users.reserve(static_cast<std::size_t>(options.users));
  for (std::int64_t n = 1; n <= options.users; ++n) {
    BoardUser user;
    user.status = sequence.Below(50) == 0 ? 1 : 0;
    // The draws in statements of their own: the operands of + may be evaluated in either
    // order, and g++ and clang++ took them in different orders.
    std::string_view last = kLastNames[sequence.Below(kLastNames.size())];
    std::string_view first = kFirstNames[sequence.Below(kFirstNames.size())];
    user.name = std::string(first) + " " + std::string(last) + " " + std::to_string(n);
    user.level = LevelFor(sequence);
    user.protocol = ProtocolFor(sequence);
    board.AddUser(std::move(user));
  }
  return board;
}

}  // namespace veltra::testkit
