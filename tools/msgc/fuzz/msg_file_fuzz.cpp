// The input is a message file as msgc dumps it: whatever it reads from the
// bytes (damaged entries are reported and skipped) survives being written
// out as source and compiled again.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/msgc/fuzz/round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> file(data, data + size);
  std::vector<std::string> problems;
  msgc::MessageSet messages = msgc::ReadMessageFile(file, &problems);
  msgc_fuzz::CheckRoundTrips(messages);
  return 0;
}
