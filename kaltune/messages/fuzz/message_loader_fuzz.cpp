// Fuzzes LoadMessages, MessageText and LoadLongText with arbitrary files.
// Run: message_loader_fuzz -max_total_time=60 CORPUS_DIR (KALTUNE.MSG from
// the build makes a good seed).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "kaltune/messages/messages.h"

// The looked-up bytes go here, so the reads cannot be optimised away.
volatile size_t gLookedUp = 0;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/kt-fuzz-" + std::to_string(getpid()) + ".MSG";
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return 0;
  fwrite(data, 1, size, f);
  fclose(f);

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
