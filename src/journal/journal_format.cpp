/*
 * Turns journal headers, count lines and 32-byte items into bytes, and reads headers and count
 * lines back. The checksum of the header's lines is the seed for the checks that follow, which
 * ties items and count to that header. So EncodeHeader comes first, and its seed goes to
 * EncodeEntry, EncodeEnd and CountLine; a block's hash starts from it too and takes in entry
 * checksums through FoldIntoBlock until EncodeSeal uses it. DecodeHeader works the seed out again
 * and parses the fields only once it matches the stored one.
 */
#include "journal/journal_format.hpp"

#include <algorithm>
#include <charconv>
#include <limits>
#include <map>

#include "journal/crc32c.hpp"
#include "runtime/fnv_hash.hpp"

namespace veltra::journal {

namespace {

constexpr std::string_view kFirstLineStart = "VELTRA JOURNAL ";
constexpr std::string_view kChecksumKey = "checksum ";
constexpr std::string_view kCountKey = "count ";
constexpr std::string_view kUserKeyKey = "user-key";
// Sixteen hex digits hold any 64-bit count. The line is then 6 + 16 + 1 + 8 + 1 = 32 bytes, which
// has to stay equal to kCountLineBytes.
constexpr std::size_t kCountDigits = 16;

// Fills the digits from the last one back, so leading zeros stay: 0x2A gives "0000002a".
// DecodeHeader compares the stored checksum with this text, so width and lower case are part of
// the format.
std::string HexWord(std::uint32_t value) {
  char text[9];
  constexpr char kHex[] = "0123456789abcdef";
  for (int i = 7; i >= 0; --i) {
    text[i] = kHex[value & 0xF];
    value >>= 4;
  }
  text[8] = '\0';
  return text;
}

std::string HexBytes(const UserKey& key) {
  constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (std::uint8_t byte : key) {
    text += kHex[byte >> 4];
    text += kHex[byte & 0xF];
  }
  return text;
}

// On false the key may already be partly overwritten, so the caller must not use it.
bool ParseKey(std::string_view text, UserKey& key) {
  if (text.size() != 2 * key.size()) return false;
  for (std::size_t i = 0; i < key.size(); ++i) {
    unsigned value = 0;
    auto [end, error] = std::from_chars(text.data() + 2 * i, text.data() + 2 * i + 2, value, 16);
    // from_chars is content with one digit, so the end is checked too: "4g" would otherwise read
    // as 4.
    if (error != std::errc() || end != text.data() + 2 * i + 2) return false;
    key[i] = static_cast<std::uint8_t>(value);
  }
  return true;
}

// The count's own check, bound to the journal by its header's seed.
std::uint32_t CountCheck(std::uint64_t entries, std::uint32_t seed) {
  unsigned char bytes[12];
  // Seed first, then the count, both low byte first whatever the host's byte order.
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(seed >> (8 * i));
  for (int i = 0; i < 8; ++i) bytes[4 + i] = static_cast<unsigned char>(entries >> (8 * i));
  return Crc32c(bytes, sizeof bytes);
}

// Digits that do not fit the width are dropped from the top, so the width must suit the value: 16
// for 64 bits, 8 for 32.
std::string HexNumber(std::uint64_t value, std::size_t digits) {
  constexpr char kHex[] = "0123456789abcdef";
  std::string text(digits, '0');
  for (std::size_t i = digits; i-- > 0; value >>= 4) text[i] = kHex[value & 0xF];
  return text;
}

// The count a count line gives, when it reads whole and its check holds.
std::optional<std::int64_t> ReadCountLine(std::string_view line, std::uint32_t seed) {
  std::uint64_t entries = 0;
  std::uint32_t check = 0;
  // The length is settled first, since the pieces below are cut at fixed positions.
  if (line.size() != kCountLineBytes || !line.starts_with(kCountKey) || line.back() != '\n') {
    return std::nullopt;
  }
  std::string_view digits = line.substr(kCountKey.size(), kCountDigits);
  std::string_view stored = line.substr(kCountKey.size() + kCountDigits + 1, 8);
  auto number = std::from_chars(digits.data(), digits.data() + digits.size(), entries, 16);
  auto sum = std::from_chars(stored.data(), stored.data() + stored.size(), check, 16);
  // Both numbers must use up all their digits. The dashes of a line not yet written stop
  // from_chars at once, which gives nullopt like any torn line. The upper limit keeps the cast
  // below from making a count negative.
  if (number.ec != std::errc() || number.ptr != digits.data() + digits.size() ||
      sum.ec != std::errc() || sum.ptr != stored.data() + stored.size() ||
      line[kCountKey.size() + kCountDigits] != ' ' || check != CountCheck(entries, seed) ||
      entries > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(entries);
}

// Stores the value low byte first: 300 in four bytes becomes 2C 01 00 00. The caller keeps at +
// bytes within the item.
void Put(EncodedItem& item, std::size_t at, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    item[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
  }
}

// The last four bytes: the checksum of the 28 before them.
void Seal(EncodedItem& item, std::uint32_t seed) {
  // Must be the last step of an encoder: a byte changed after it no longer agrees with the
  // checksum.
  Put(item, 28, Checksum(std::string_view(item.data(), 28), seed), 4);
}

// A list as its count, a colon and the items separated by commas, so that an empty item
// keeps its place: "3:New%20User,,Sysop".
std::string JoinList(const std::vector<std::string>& items) {
  std::string joined = std::to_string(items.size()) + ":";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) joined += ',';
    joined += EscapeValue(items[i]);
  }
  return joined;
}

// Items are told apart by their commas, which works because EscapeValue writes a comma inside an
// item as %2C. "3:a,,b" gives "a", an empty item and "b".
std::vector<std::string> SplitList(std::string_view text) {
  std::vector<std::string> items;
  std::size_t colon = text.find(':');
  // An empty list is "0:", which would read as one empty item.
  if (colon == std::string_view::npos || colon == 0 || text.starts_with("0:")) return items;
  text.remove_prefix(colon + 1);
  for (;;) {
    std::size_t comma = text.find(',');
    items.push_back(UnescapeValue(text.substr(0, comma)));
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return items;
}

// The whole text must be the number: empty text, "12x" and a value too large for the type all
// fail.
template <typename Number>
bool ParseNumber(std::string_view text, Number& value) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

using HeaderValues = std::map<std::string, std::string, std::less<>>;

// The "key value" lines between the first line and the checksum line.
HeaderValues SplitLines(std::string_view lines) {
  HeaderValues values;
  while (!lines.empty()) {
    std::size_t end = lines.find('\n');
    std::string_view line = lines.substr(0, end);
    std::size_t space = line.find(' ');
    // Only the first space divides key from value. A line without one is passed over, and a key
    // given twice keeps its last value.
    if (space != std::string_view::npos) {
      values[std::string(line.substr(0, space))] = std::string(line.substr(space + 1));
    }
    if (end == std::string_view::npos) break;
    lines.remove_prefix(end + 1);
  }
  return values;
}

// The header's fields from its lines; false when what identifies the user file is missing.
bool FillHeader(HeaderValues& values, JournalHeader& header) {
  // Looking up a missing key yields an empty string, so a missing text field reads as empty, while
  // a missing number fails in ParseNumber below.
  header.kind = UnescapeValue(values["kind"]);
  header.user_file = UnescapeValue(values["user-file"]);
  header.board = UnescapeValue(values["board"]);
  header.time = UnescapeValue(values["time"]);
  header.levels = SplitList(values["levels"]);
  header.protocols = SplitList(values["protocols"]);
  header.replacement = UnescapeValue(values["replacement"]);
  header.undoes = UnescapeValue(values["undoes"]);
  bool numbers = ParseNumber(values["size"], header.size) &&
                 ParseNumber(values["record-length"], header.record_length) &&
                 ParseNumber(values["device"], header.device) &&
                 ParseNumber(values["inode"], header.inode);
  // Sequences count from 1 here, because 0 is what a version 1 header leaves in the field.
  if (header.version >= 2) {
    numbers = numbers && ParseNumber(values["sequence"], header.sequence) && header.sequence > 0;
    if (!header.undoes.empty()) {
      numbers = numbers && ParseNumber(values["undoes-sequence"], header.undoes_sequence);
    }
  }
  if (header.version >= 3)
    numbers = numbers && ParseKey(values[std::string(kUserKeyKey)], header.user_key);
  return numbers && !header.user_file.empty() && (header.kind == "run" || header.kind == "undo");
}

}  // namespace

std::uint32_t Checksum(std::string_view bytes, std::uint32_t seed) {
  return FnvHash(bytes, seed);
}

std::optional<std::uint64_t> UserCheck(const JournalHeader& header, std::string_view user_name) {
  if (header.version >= 3) return SipHash24(header.user_key, user_name);
  if (header.version == 2) return FnvHash(user_name);
  return std::nullopt;
}

// The presence of user_key decides which hash is compared, so a change read from a version 3
// journal must carry its key along; without it the name would be hashed with FNV-1a and not
// SipHash.
bool NamesUser(const ByteChange& change, std::string_view user_name) {
  if (!change.user) return true;
  if (change.user_key) return SipHash24(*change.user_key, user_name) == *change.user;
  return FnvHash(user_name) == *change.user;
}

// The seed must be the one EncodeHeader gave for this journal, and entries must not be negative:
// -1 would be written as sixteen f digits, which ReadCountLine refuses.
std::string CountLine(std::int64_t entries, std::uint32_t seed) {
  auto count = static_cast<std::uint64_t>(entries);
  return std::string(kCountKey) + HexNumber(count, kCountDigits) + " " +
         HexNumber(CountCheck(count, seed), 8) + "\n";
}

std::string EscapeValue(std::string_view value) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  for (char c : value) {
    // Made unsigned first, since a negative char would give a wrong index into kHex for bytes from
    // 80h up.
    auto code = static_cast<unsigned char>(c);
    // Line ends, spaces and commas divide the header, and "%" starts an escape, so none of them
    // may stand in a value as it is: "a,b%" becomes "a%2Cb%25".
    if (code > 0x20 && code < 0x7F && c != '%' && c != ',') {
      escaped += c;
    } else {
      escaped += '%';
      escaped += kHex[code >> 4];
      escaped += kHex[code & 0xF];
    }
  }
  return escaped;
}

std::string UnescapeValue(std::string_view value) {
  std::string plain;
  for (std::size_t i = 0; i < value.size(); ++i) {
    unsigned code = 0;
    // A "%" without two hex digits after it is kept as a plain character: "100%" and "%4g" come
    // back unchanged. Digits of either case are taken.
    if (value[i] == '%' && i + 2 < value.size() &&
        std::from_chars(value.data() + i + 1, value.data() + i + 3, code, 16).ptr ==
            value.data() + i + 3) {
      plain += static_cast<char>(code);
      i += 2;
    } else {
      plain += value[i];
    }
  }
  return plain;
}

EncodedHeader EncodeHeader(const JournalHeader& header) {
  std::string text = std::string(kFirstLineStart) + std::to_string(header.version) + "\n";
  // Writes the value as given, so text must already have been through EscapeValue or JoinList; a
  // raw line end would start a new header line.
  auto line = [&text](std::string_view key, const std::string& value) {
    text += key;
    text += ' ';
    text += value;
    text += '\n';
  };
  bool current = header.version >= 2;
  line("kind", EscapeValue(header.kind));
  if (current) line("sequence", std::to_string(header.sequence));
  line("user-file", EscapeValue(header.user_file));
  if (current) line("board", EscapeValue(header.board));
  line("size", std::to_string(header.size));
  line("record-length", std::to_string(header.record_length));
  line("device", std::to_string(header.device));
  line("inode", std::to_string(header.inode));
  line("time", EscapeValue(header.time));
  line("levels", JoinList(header.levels));
  line("protocols", JoinList(header.protocols));
  line("replacement", EscapeValue(header.replacement));
  if (!header.undoes.empty()) {
    line("undoes", EscapeValue(header.undoes));
    if (current) line("undoes-sequence", std::to_string(header.undoes_sequence));
  }
  if (header.version >= 3) line(kUserKeyKey, HexBytes(header.user_key));
  // Covers everything so far, from the first line to the last line end, the same bytes
  // DecodeHeader takes as its body. A field added below this point would not be protected by the
  // checksum.
  std::uint32_t seed = Checksum(text);
  text += std::string(kChecksumKey) + HexWord(seed) + "\n";
  std::size_t count_at = 0;
  if (header.version >= 3) {
    count_at = text.size();
    // Dashes fill the line to the length CountLine produces, so writing the count later moves none
    // of the items.
    text += std::string(kCountKey) + std::string(kCountDigits, '-') + " --------\n";
  }
  return {text, seed, count_at};
}

void EncodeEntry(EncodedItem& item, const ByteChange& change, std::uint32_t sequence,
                 std::uint32_t seed, int version) {
  // The caller's item may hold an earlier entry, and version 1 leaves bytes 22 and 23 unset
  // although the checksum covers them.
  item.fill(0);
  if (version < 2) {
    item[0] = 'V';
    item[1] = 'J';
    item[2] = 'E';
    item[3] = 1;
    Put(item, 4, static_cast<std::uint64_t>(change.record_number), 8);
    Put(item, 12, static_cast<std::uint64_t>(change.offset), 8);
    item[20] = static_cast<char>(change.old_byte);
    item[21] = static_cast<char>(change.new_byte);
    Put(item, 24, sequence, 4);
  } else {
    item[0] = 'E';
    item[1] = 2;
    item[2] = static_cast<char>(change.old_byte);
    item[3] = static_cast<char>(change.new_byte);
    Put(item, 4, sequence, 4);
    Put(item, 8, static_cast<std::uint64_t>(change.record_number), 8);
    Put(item, 16, static_cast<std::uint64_t>(change.offset), 8);
    // Only the low four bytes are kept, enough for version 2's 32-bit hash. A change without a
    // user is stored as 0.
    Put(item, 24, change.user.value_or(0), 4);
  }
  Seal(item, seed);
}

std::uint32_t ItemChecksum(const EncodedItem& item) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) {
    // Takes the bytes from the highest down, the reverse of Put. The unsigned cast keeps a
    // negative char from setting the upper bits.
    value = (value << 8) | static_cast<unsigned char>(item[28 + static_cast<std::size_t>(i)]);
  }
  return value;
}

// Hashes the checksum's bytes in the order the item stores them. The result depends on the order
// of the calls, so entries have to be folded in by sequence, both when writing a seal and when
// checking it.
std::uint32_t FoldIntoBlock(std::uint32_t block_hash, std::uint32_t entry_checksum) {
  const char bytes[4] = {static_cast<char>(entry_checksum & 0xFF),
                         static_cast<char>((entry_checksum >> 8) & 0xFF),
                         static_cast<char>((entry_checksum >> 16) & 0xFF),
                         static_cast<char>((entry_checksum >> 24) & 0xFF)};
  return FnvHash(std::string_view(bytes, 4), block_hash);
}

EncodedItem EncodeSeal(std::uint32_t block, std::uint32_t first_sequence, std::uint32_t entries,
                       std::uint32_t block_hash) {
  EncodedItem item{};
  item[0] = 'S';
  item[1] = 2;
  Put(item, 4, block, 4);
  Put(item, 8, first_sequence, 4);
  Put(item, 12, entries, 4);
  // The block's hash takes the place of the header's seed here, so it must already include each
  // entry the seal counts.
  Seal(item, block_hash);
  return item;
}

EncodedItem EncodeEnd(std::uint64_t entries, std::uint32_t seed) {
  EncodedItem item{};
  item[0] = 'D';
  item[1] = 2;
  Put(item, 8, entries, 8);
  Seal(item, seed);
  return item;
}

std::optional<DecodedHeader> DecodeHeader(std::string_view bytes, std::string& problem) {
  std::size_t first_end = bytes.find('\n');
  if (!bytes.starts_with(kFirstLineStart) || first_end == std::string_view::npos) {
    problem = "not a VELTRA journal";
    return std::nullopt;
  }
  DecodedHeader decoded;
  std::string_view number =
      bytes.substr(kFirstLineStart.size(), first_end - kFirstLineStart.size());
  if (!ParseNumber(number, decoded.header.version) || decoded.header.version < 1) {
    problem = "not a VELTRA journal";
    return std::nullopt;
  }
  // Looked at before the checksum, so a later version is reported as such even if the rest of its
  // header is laid out differently.
  if (decoded.header.version > kCurrentVersion) {
    problem = "a journal of a later version";
    return std::nullopt;
  }
  // The line end in front lets the key match only at the start of a line. No escaped value can
  // imitate it, as EscapeValue leaves neither line ends nor spaces.
  std::size_t checksum_at = bytes.find(std::string("\n") + std::string(kChecksumKey));
  // checksum_at is itself a line end, so the search for the next one starts a byte further on.
  std::size_t header_end =
      checksum_at == std::string_view::npos ? checksum_at : bytes.find('\n', checksum_at + 1);
  if (header_end == std::string_view::npos) {
    problem = "a journal whose header is cut short";
    return std::nullopt;
  }
  // The + 1 keeps the line end of the last field, which EncodeHeader hashed as well.
  std::string_view body = bytes.substr(0, checksum_at + 1);
  decoded.seed = Checksum(body);
  std::string_view stored = bytes.substr(checksum_at + 1 + kChecksumKey.size(),
                                         header_end - checksum_at - 1 - kChecksumKey.size());
  if (stored != HexWord(decoded.seed)) {
    problem = "a journal whose header is damaged (its checksum does not match)";
    return std::nullopt;
  }
  HeaderValues values = SplitLines(body.substr(first_end + 1));
  if (!FillHeader(values, decoded.header)) {
    problem = "a journal whose header lacks the user file's identity";
    return std::nullopt;
  }
  decoded.items_start = header_end + 1;
  if (decoded.header.version >= 3) {
    // The line must be there even when no count has been written yet; a journal that ends before
    // it is refused.
    if (bytes.size() < decoded.items_start + kCountLineBytes ||
        !bytes.substr(decoded.items_start).starts_with(kCountKey)) {
      problem = "a journal whose header is cut short";
      return std::nullopt;
    }
    // A count that does not read or check is no failure: the header is still returned, with count
    // empty, and the items start after the line either way.
    decoded.count = ReadCountLine(bytes.substr(decoded.items_start, kCountLineBytes), decoded.seed);
    decoded.items_start += kCountLineBytes;
  }
  return decoded;
}

}  // namespace veltra::journal
