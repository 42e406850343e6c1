// Sorting a range of a text list by a fixed substring of each entry.
#pragma once

#include <span>
#include <string>

namespace veltra {

// Puts entries 0..last_index of `list` in ascending order of their key: the characters from
// key_start (counted from 1) for key_length, compared byte by byte as unsigned codes. Entries
// are exchanged whole; the order among equal keys is that of the partition steps used.
void SortByKey(std::span<std::string> list, int last_index, int key_start, int key_length);

}  // namespace veltra
