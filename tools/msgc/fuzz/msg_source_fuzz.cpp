// The input is message source: a parse either fails with a line number or
// gives a set that survives being written out and compiled.
#include <cstdint>
#include <string>

#include "tools/msgc/fuzz/round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string source(reinterpret_cast<const char*>(data), size);
  msgc::MessageSet messages;
  std::string error;
  if (!msgc::ParseSource(source, &messages, &error)) {
    if (error.rfind("line ", 0) != 0) msgc_fuzz::Fail("an error without its line", error);
    return 0;
  }
  msgc_fuzz::CheckRoundTrips(messages);
  return 0;
}
