// Fuzzes LoadMessages, MessageText and LoadLongText with arbitrary files.
// Run through scripts/fuzz (seeds in corpus/message_loader_fuzz).
#include <cstdint>
#include <string>

#include "kaltune/messages/messages.h"
#include "pc/fuzzing/fuzz_support.h"

// The looked-up bytes go here, so the reads cannot be optimised away.
volatile size_t gLookedUp = 0;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = pc::fuzzing::EnterFuzzDirectory() + "/KALTUNE.MSG";
  if (!pc::fuzzing::WriteFuzzFile(path, data, size)) return 0;

  // A small heap now and then, so the reserve rule cuts the cache short.
  SetMessageCacheHeap(size > 0 && (data[0] & 1) ? 8000 + 1024 * (data[0] >> 5) : 0);
  int count = kMessageIndexSize;
  LoadMessages(path, &count);
  size_t total = 0;
  for (int n = 0; n < kMessageIndexSize; ++n) {
    std::string_view text = MessageText(n);
    for (char c : text) total += static_cast<unsigned char>(c);
    LoadLongText(n);
    for (char c : LongText()) total += static_cast<unsigned char>(c);
    FreeLongText();
  }
  CloseMessages();
  gLookedUp = total;
  return 0;  // libFuzzer reserves every other value
}
