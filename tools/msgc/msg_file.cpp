/*
 * Turns a set of numbered texts into one binary image and back. The image starts with an index of
 * fixed-size entries, followed by the short texts and then the long ones, and each of the three
 * parts is padded to a whole record. The two header words tell the reader how many records the
 * index fills and where the short texts end, so it checks every offset against these bounds or the
 * file size before it copies a text.
 */
#include "msg_file.h"

#include <algorithm>

namespace msgc {

namespace {

void PutWord(std::vector<uint8_t>& file, size_t at, unsigned value) {
  file[at] = uint8_t(value);
  file[at + 1] = uint8_t(value >> 8);
}

// Only the low 24 bits of the offset are stored, low byte first.
void PutEntry(std::vector<uint8_t>& file, int n, uint8_t kind, uint32_t offset) {
  size_t at = size_t(n) * kEntryBytes;
  file[at] = kind;
  file[at + 1] = uint8_t(offset);
  file[at + 2] = uint8_t(offset >> 8);
  file[at + 3] = uint8_t(offset >> 16);
}

// Rounds up, so a size already on a record boundary stays as it is.
void PadToRecord(std::vector<uint8_t>& file) {
  file.resize((file.size() + kRecordBytes - 1) / kRecordBytes * kRecordBytes, 0);
}

}  // namespace

// On failure *error is set and *out is left untouched, since the image is built in a local vector.
bool BuildMessageFile(const MessageSet& messages, std::vector<uint8_t>* out, std::string* error) {
  int highest = messages.empty() ? 0 : messages.rbegin()->first;
  if (!messages.empty() && (messages.begin()->first < 1 || highest >= int(kMaxMessages))) {
    *error = "message numbers must lie in 1 .. 1023";
    return false;
  }
  for (const auto& [n, m] : messages) {
    size_t limit = m.isLong ? kMaxLongLength : kMaxShortLength;
    if (m.text.size() > limit) {
      *error = "message " + std::to_string(n) + " is " + std::to_string(m.text.size()) +
               " characters long, more than " + std::to_string(limit);
      return false;
    }
  }

  // The extra 1 makes room for entry 0, which holds no message: an empty set still gets one
  // record, and a highest number equal to kEntriesPerRecord needs two.
  unsigned indexRecords = (unsigned(highest) + 1 + kEntriesPerRecord - 1) / kEntriesPerRecord;
  std::vector<uint8_t> file(indexRecords * kRecordBytes, 0);
  // Unused numbers get an explicit kind because the reader takes four zero bytes as the end of the
  // index.
  for (int n = 1; n <= highest; ++n) PutEntry(file, n, kKindNone, 0);

  // The region holds the short texts, which the program keeps in memory.
  for (const auto& [n, m] : messages) {
    if (m.isLong) continue;
    PutEntry(file, n, kKindShort, uint32_t(file.size()));
    file.push_back(0);  // the byte the reader skips
    file.push_back(uint8_t(m.text.size()));
    file.insert(file.end(), m.text.begin(), m.text.end());
  }
  PadToRecord(file);
  unsigned endRecord = unsigned(file.size() / kRecordBytes);

  // Long texts follow, each inside the 8 records from the one holding it.
  for (const auto& [n, m] : messages) {
    if (!m.isLong) continue;
    size_t within = file.size() % kRecordBytes;
    // The reader counts the window from the start of the record holding the offset, so moving to a
    // fresh record gives the text the whole window.
    if (within + kLongLengthBytes + m.text.size() > kLongWindowBytes) PadToRecord(file);
    PutEntry(file, n, kKindLong, uint32_t(file.size()));
    file.push_back(uint8_t(m.text.size() >> 8));
    file.push_back(uint8_t(m.text.size()));
    file.insert(file.end(), m.text.begin(), m.text.end());
  }
  PadToRecord(file);
  // Larger offsets would not fit the three bytes of an entry.
  if (file.size() >= (size_t(1) << 24)) {
    *error = "the file would exceed 16 MB";
    return false;
  }

  PutWord(file, kOffsetIndexRecords, indexRecords);
  PutWord(file, kOffsetEndRecord, endRecord);
  *out = std::move(file);
  return true;
}

MessageSet ReadMessageFile(const std::vector<uint8_t>& file, std::vector<std::string>* problems) {
  MessageSet messages;
  if (file.size() < kRecordBytes) {
    problems->push_back("shorter than one record");
    return messages;
  }
  unsigned indexRecords = file[kOffsetIndexRecords] | (file[kOffsetIndexRecords + 1] << 8);
  unsigned endRecord = file[kOffsetEndRecord] | (file[kOffsetEndRecord + 1] << 8);
  size_t regionStart = size_t(indexRecords) * kRecordBytes;
  size_t regionEnd = std::min(file.size(), size_t(endRecord) * kRecordBytes);
  // The file size is one of the limits, so a damaged record count cannot lead the loop past the
  // data.
  unsigned entries = std::min<size_t>({kMaxMessages, size_t(std::min(indexRecords, 32u)) * kEntriesPerRecord,
                                       file.size() / kEntryBytes});
  for (unsigned n = 1; n < entries; ++n) {
    const uint8_t* e = file.data() + n * kEntryBytes;
    if ((e[0] | e[1] | e[2] | e[3]) == 0) break;
    uint8_t kind = e[0];
    size_t offset = e[1] | (e[2] << 8) | (size_t(e[3]) << 16);
    std::string where = "message " + std::to_string(n) + ": ";
    if (kind == kKindShort) {
      // The order matters: the length byte is read only once it is known to lie inside the region.
      if (offset < regionStart || offset + 2 > regionEnd || offset + 2 + file[offset + 1] > regionEnd) {
        problems->push_back(where + "short text outside the text region");
        continue;
      }
      messages[int(n)] = Message{false, std::string(file.begin() + offset + 2, file.begin() + offset + 2 + file[offset + 1])};
    } else if (kind == kKindLong) {
      size_t window = std::min(file.size(), offset / kRecordBytes * kRecordBytes + kLongWindowBytes);
      if (offset + kLongLengthBytes > window) {
        problems->push_back(where + "long text outside the file");
        continue;
      }
      // High byte first, unlike the header words and offsets.
      size_t length = (size_t(file[offset]) << 8) | file[offset + 1];
      if (offset + kLongLengthBytes + length > window) {
        problems->push_back(where + "long text runs past its 8 records or the file");
        continue;
      }
      messages[int(n)] = Message{true, std::string(file.begin() + offset + 2, file.begin() + offset + 2 + length)};
    }
  }
  return messages;
}

}  // namespace msgc
