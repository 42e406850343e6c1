// The user file read the way the board lays it out, without the program's own routines, to
// judge what a run left in it: which records a selection picks, and whether the file after the
// run is the file before with exactly those protocol bytes rewritten.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace veltra::testkit {

// The record length in bytes 12-13 of the header; missing header bytes count as blanks, and a
// length above 32767 counts as 256.
std::size_t HeaderRecordLength(std::string_view file);

struct UserFields {
  std::int32_t status = 0;
  std::string name;   // empty when its length byte is 0 or above 25
  std::string level;  // empty when its length byte is 0 or above 10
  std::uint8_t protocol = 0;
};

// The fields of one complete user record.
UserFields DecodeUser(std::string_view record);

// What the operator chose.
struct Selection {
  std::set<std::string> levels;  // the tagged level names, byte for byte
  std::set<int> protocols;       // the tagged protocol entries (0 is UNKNOWN)
  // Entries 11-20 that the board leaves without a letter: their codes count as UNKNOWN, as do
  // codes above 20.
  std::set<int> unassigned;
  std::uint8_t replacement = 0;
};

// A selection on a board without external protocols (as the builder makes one), where every
// external slot is unassigned.
Selection SelectionWithoutExternals(std::set<std::string> levels, std::set<int> protocols,
                                    std::uint8_t replacement);

bool Picks(const Selection& selection, const UserFields& user);

// The complete user records (from 1) in a file of `record_length`-byte records.
std::int64_t UserRecordCount(std::string_view file, std::size_t record_length);
// The records the selection picks, in file order.
std::vector<std::int64_t> PickedRecords(std::string_view file, std::size_t record_length,
                                        const Selection& selection);

// The last user record whose protocol byte differs between the two files (0 when none).
std::int64_t LastRewritten(std::string_view before, std::string_view after,
                           std::size_t record_length);

// Whether `after` is `before` with the protocol byte of every picked record from 1 to `through`
// set to the replacement, and not one other byte changed: not the length, not the header, not
// another byte of a record, not a record that was not picked or lies after `through`, not the
// bytes after the last complete record. `record_length` is the file's real layout, whatever
// its header says.
::testing::AssertionResult RewrittenThrough(std::string_view before, std::string_view after,
                                            std::size_t record_length, const Selection& selection,
                                            std::int64_t through);

}  // namespace veltra::testkit
