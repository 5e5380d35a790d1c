// The binary message file: 128-byte records, an index of 4-byte entries
// from record 0 on, short texts in the text region, long texts after it.
//
//   offset 0, word   records holding the index (the text region starts there)
//   offset 2, word   first record after the text region
//   offset 4 n       entry of message n (n = 1 .. 1023): low byte kind,
//                    upper 24 bits the text's byte offset in the file
//   short text       one skipped byte, a length byte, the characters
//   long text        a big-endian length word, the characters, all within
//                    the 8 records that begin with the record holding it
//
// An all-zero entry ends the index, so numbers without a text below the
// highest one get an entry of kind kKindNone.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace msgc {

constexpr unsigned kRecordBytes = 128;
constexpr unsigned kOffsetIndexRecords = 0;
constexpr unsigned kOffsetEndRecord = 2;
constexpr unsigned kEntryBytes = 4;
constexpr unsigned kEntriesPerRecord = kRecordBytes / kEntryBytes;
constexpr unsigned kMaxMessages = 1024;
constexpr unsigned kLongWindowBytes = 8 * kRecordBytes;
constexpr unsigned kLongLengthBytes = 2;
constexpr unsigned kMaxShortLength = 255;
constexpr unsigned kMaxLongLength = kLongWindowBytes - kLongLengthBytes;

constexpr uint8_t kKindShort = 0;
constexpr uint8_t kKindLong = 1;
constexpr uint8_t kKindNone = 2;

struct Message {
  bool isLong = false;
  std::string text;  // bytes as shown (code page 437)
};
using MessageSet = std::map<int, Message>;

// Builds the file image; false with a reason for a text that cannot be
// stored (too long, number out of range).
bool BuildMessageFile(const MessageSet& messages, std::vector<uint8_t>* file, std::string* error);

// Reads a file image back; entries that point outside the file or the
// region are reported in *problems and skipped.
MessageSet ReadMessageFile(const std::vector<uint8_t>& file, std::vector<std::string>* problems);

}  // namespace msgc
