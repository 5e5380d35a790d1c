// The device's frame handling: input byte 0 picks the faults and the line
// (bit 0 silent, bit 1 wrong acknowledge, bit 2 never done, bits 3-4 the
// memory size, bit 5 a real line with break marks instead of a
// pseudo-terminal, bits 6-7 a refusal code), byte 1 the data byte that is
// lost (FF: none), then pairs of (gap in ms before the byte, the byte).
// Answers go into a pipe and are checked frame by frame: on a
// pseudo-terminal one acknowledge byte whose top bits answer the frame's
// header, then data only for a read and never more than it can ask for.
#include <fcntl.h>
#include <unistd.h>

#include "tools/devsim/devsim.cpp"

namespace {

constexpr unsigned kSizes[4] = {128, 512, 2048, 2048};
constexpr int kRefusals[4] = {0, 1, 3, 17};

int AnswerPipe(int* readEnd) {
  static int fds[2] = {-1, -1};
  if (fds[0] < 0) {
    if (pipe(fds) != 0) abort();
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
  }
  *readEnd = fds[0];
  return fds[1];
}

size_t Drain(int fd, uint8_t* first) {
  size_t total = 0;
  uint8_t buffer[1024];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) {
    if (total == 0) *first = buffer[0];
    total += static_cast<size_t>(n);
  }
  return total;
}

// The device's clock while the target runs: it starts at zero with every
// input and moves only by the input's gaps and by the device's own waits,
// which take no time. So an input does the same on a machine just booted
// and on one up for months, and handling a frame never sleeps.
uint64_t virtualMicros = 0;
uint64_t VirtualNow() { return virtualMicros; }
void VirtualSleepUntil(uint64_t micros) { virtualMicros = std::max(virtualMicros, micros); }

void Fail(const char* what, unsigned frame, size_t bytes) {
  fprintf(stderr, "device_frame_fuzz: frame %u: %s (%zu bytes)\n", frame, what, bytes);
  abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The device logs a line a frame on standard output.
  deviceClock.now = VirtualNow;
  deviceClock.sleepUntil = VirtualSleepUntil;
  if (!freopen("/dev/null", "w", stdout)) abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int readEnd = -1;
  int writeEnd = AnswerPipe(&readEnd);
  uint8_t first = 0;
  Drain(readEnd, &first);
  device = decltype(device){};
  virtualMicros = 0;
  device.line.fd = writeEnd;
  uint8_t faults = size > 0 ? data[0] : 0;
  device.options.silent = faults & 1;
  device.options.wrongAck = faults & 2;
  device.options.neverDone = faults & 4;
  device.options.memoryBytes = kSizes[(faults >> 3) & 3];
  bool realLine = faults & 0x20;
  device.line.pseudoTerminal = !realLine;
  device.line.breaksMarked = realLine;
  device.options.refuse = kRefusals[faults >> 6];
  if (size > 1 && data[1] != 0xFF) device.options.dropBytes.insert(data[1]);
  LoadMemory();

  for (size_t i = 2; i + 1 < size; i += 2) {
    virtualMicros += data[i] * 1000ull;
    uint64_t now = virtualMicros;
    uint8_t byte = data[i + 1];
    bool resync = now > device.lastWireMicros + kResyncGapMs * 1000ull;
    uint8_t header = device.frame.empty() || resync ? byte : device.frame[0];
    unsigned before = device.frames;
    if (realLine) TakeWithBreakMarks(&byte, 1, now);
    else TakeByIdleGap(&byte, 1, now);
    size_t sent = Drain(readEnd, &first);
    if (device.frames == before) {
      if (sent != 0) Fail("an answer without a frame", device.frames, sent);
      continue;
    }
    if (device.options.silent) {
      if (sent != 0) Fail("a silent device answered", device.frames, sent);
      continue;
    }
    if (sent == 0) Fail("a frame without its acknowledge", device.frames, sent);
    if (sent > 1 + 256) Fail("more data than a frame can ask for", device.frames, sent);
    if (realLine) continue;  // break marks hide which byte began the frame
    if ((first & 0xC0) != ((header & 0xC0) ^ 0xC0)) Fail("an acknowledge for another header", device.frames, sent);
    if (!(header & kReadBit) && sent != 1) Fail("a write answered with data", device.frames, sent);
  }
  return 0;
}
