#include "pc/host/serial_trace.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "pc/host/file_system.h"

namespace pc::host {

// Bytes of one direction closer together than this share a trace line.
constexpr uint64_t kTraceGapUs = 20000;
constexpr int kTraceBytesPerLine = 16;
// Appending, and not inherited by a printer command the program starts.
#ifdef _WIN32
constexpr const char* kAppendMode = "abN";
#else
constexpr const char* kAppendMode = "ae";
#endif

static struct {
  bool checked = false;  // SERIAL_TRACE has been looked at
  FILE* file = nullptr;
  bool lineOpen = false;
  std::string lineLabel;
  char lineDirection = 0;
  int lineBytes = 0;
  uint64_t lastByteUs = 0;
} trace;


static bool TraceOn() {
  if (!trace.checked) {
    trace.checked = true;
    const char* path = getenv("SERIAL_TRACE");
    // A trace file that cannot be opened leaves tracing off: there is no
    // better place to say so while the program owns the terminal.
    if (path && *path) trace.file = fopen(path, kAppendMode);
    if (trace.file) {
      tm local{};
      LocalTime(time(nullptr), &local);
      char date[32];
      strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &local);
      fprintf(trace.file, "# serial trace started %s, pid %d\n", date, ProcessId());
      fflush(trace.file);
    }
  }
  return trace.file != nullptr;
}

static void TraceStamp() {
  auto now = std::chrono::system_clock::now();
  auto us = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
  tm local{};
  LocalTime(static_cast<time_t>(us / 1000000), &local);
  fprintf(trace.file, "%02d:%02d:%02d.%06ld", local.tm_hour, local.tm_min, local.tm_sec,
          static_cast<long>(us % 1000000));
}

static uint64_t MonotonicUs() {
  auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
}

static void TraceEndLine() {
  if (trace.lineOpen) fputc('\n', trace.file);
  trace.lineOpen = false;
}

void TraceSerialEvent(const SerialDevice& device, const std::string& text) {
  if (!TraceOn()) return;
  TraceEndLine();
  TraceStamp();
  fprintf(trace.file, " %s %s\n", device.label.c_str(), text.c_str());
  fflush(trace.file);
}

// direction 'T' sent, 'R' received.
void TraceSerialBytes(const SerialDevice& device, char direction, const uint8_t* bytes, size_t count) {
  if (!TraceOn()) return;
  for (size_t i = 0; i < count; ++i) {
    uint64_t now = MonotonicUs();
    bool sameLine = trace.lineOpen && trace.lineDirection == direction && trace.lineLabel == device.label &&
                    trace.lineBytes < kTraceBytesPerLine && now - trace.lastByteUs <= kTraceGapUs;
    if (!sameLine) {
      TraceEndLine();
      TraceStamp();
      fprintf(trace.file, " %s %s", device.label.c_str(), direction == 'T' ? "TX" : "RX");
      trace.lineOpen = true;
      trace.lineLabel = device.label;
      trace.lineDirection = direction;
      trace.lineBytes = 0;
    }
    fprintf(trace.file, " %02X", bytes[i]);
    ++trace.lineBytes;
    trace.lastByteUs = now;
  }
  fflush(trace.file);
}

void CloseSerialTrace() {
  if (trace.file) {
    TraceEndLine();
    fclose(trace.file);
  }
  trace = {};
}

}  // namespace pc::host
