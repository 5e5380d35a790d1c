// The message file KALTUNE.MSG: every text kaltune shows comes from it by
// message number.
//
// LoadMessages opens the file once at start, reads its index and keeps the
// text region in memory; the file stays open so long help texts can be read
// on demand. Every offset and length read from the file is checked against
// the file and the cached region: a damaged file yields empty texts, never
// a read outside a buffer.
//
// Callers may rely on:
//   - MessageText(n) never fails: a number without a short text (absent,
//     long, out of range, damaged) gives an empty view. The view points
//     into the cache and stays valid until the next LoadMessages or
//     CloseMessages (in the program: for the whole run). Texts are 8-bit
//     code page 437 bytes and may hold window control codes.
//   - LoadLongText(n) replaces the long-text buffer; LongText() views it
//     until the next LoadLongText or FreeLongText. A number that is not a
//     readable long text gives length 0 (a blank help window).
//   - Texts are std::string_view: the DOS program's length-prefixed strings
//     become views of at most 255 (short) or 1022 (long) bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Index entries a file can have: 32 records of 128 bytes, 4 bytes each.
constexpr int kMessageIndexSize = 1024;

enum MessageLoadResult : int {
  kMessagesLoaded = 0,
  kMessageFileNotOpened = 1,
  kMessageFileReadFailed = 2,
};

// Entry kinds (low byte of an index entry).
constexpr uint8_t kMessageShort = 0;  // kept in memory
constexpr uint8_t kMessageLong = 1;   // read from the file on demand

// Opens fileName (an empty name: the program's own path with ".MSG" in
// place of ".EXE", else KALTUNE.MSG) and loads the index and text region.
// *count: in, the number of index entries to take (at most 1024); out,
// one less than the first all-zero entry's number when the index ended
// early, else unchanged. Returns a MessageLoadResult. A file opened
// earlier is closed first.
int LoadMessages(std::string_view fileName, int* count);

// The short text of message n; empty without a short text.
std::string_view MessageText(int n);

// A text as one plain line for a job without the screen: line ends become
// blanks, other control codes and the window's escape sequences go, blanks
// at both ends are trimmed. A title padded with NULs (which also serves as
// a notice text) gives only its title.
std::string PlainText(std::string_view text);

// Long help texts (F1): read message n into the long-text buffer.
void LoadLongText(int n);
std::string_view LongText();
void FreeLongText();

// Closes the file and forgets the index and the cache (tests, shutdown).
void CloseMessages();

// The heap the cache may use, of which 8000 bytes stay free (the DOS
// program's limit; 256 KB unless a test sets it; 0 restores the default).
void SetMessageCacheHeap(long bytes);
