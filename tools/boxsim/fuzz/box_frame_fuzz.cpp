// The box's frame handling: input byte 0 picks the faults (bit 0 silent,
// bit 1 wrong acknowledge, bits 2-7 a short read of that many times 3
// bytes), the rest is what arrives on the line. Answers go into a pipe and
// are checked frame by frame: nothing, one acknowledge byte, or the bytes
// of a read, never more and never without a frame.
#include <fcntl.h>
#include <unistd.h>

#include "tools/boxsim/boxsim.cpp"

namespace {

int AnswerPipe(int* readEnd) {
  static int fds[2] = {-1, -1};
  if (fds[0] < 0) {
    if (pipe(fds) != 0) abort();
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
  }
  *readEnd = fds[0];
  return fds[1];
}

size_t Drain(int fd, uint8_t* last) {
  size_t total = 0;
  uint8_t buffer[512];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) {
    total += static_cast<size_t>(n);
    *last = buffer[n - 1];
  }
  return total;
}

void Fail(const char* what, unsigned frame, size_t bytes) {
  fprintf(stderr, "box_frame_fuzz: frame %u: %s (%zu bytes)\n", frame, what, bytes);
  abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The box logs a line a frame on standard output.
  if (!freopen("/dev/null", "w", stdout)) abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int readEnd = -1;
  int writeEnd = AnswerPipe(&readEnd);
  uint8_t last = 0;
  Drain(readEnd, &last);
  box = decltype(box){};
  box.line.fd = writeEnd;
  uint8_t faults = size > 0 ? data[0] : 0;
  box.options.silent = faults & 1;
  box.options.wrongAck = faults & 2;
  box.options.shortRead = (faults >> 2) == 0 ? -1 : 3 * (faults >> 2);
  LoadEeprom();
  size_t readBytes = box.options.shortRead < 0 ? kEepromBytes : static_cast<size_t>(box.options.shortRead);
  if (readBytes > kEepromBytes) readBytes = kEepromBytes;

  for (size_t i = 1; i < size; ++i) {
    unsigned before = box.frames;
    bool isRead = box.frameFill == kFrameBytes - 1 && box.frame[0] < kWriteChannel;
    TakeByte(data[i]);
    size_t sent = Drain(readEnd, &last);
    if (box.frames == before) {
      if (sent != 0) Fail("an answer without a frame", box.frames, sent);
      continue;
    }
    if (sent == 0) continue;  // silent, or a frame the box ignores
    if (box.options.silent) Fail("a silent box answered", box.frames, sent);
    if (isRead) {
      if (sent != readBytes) Fail("a read answered with the wrong length", box.frames, sent);
    } else if (sent != 1 || last != (box.options.wrongAck ? kWrongAck : ETX)) {
      Fail("a write answered with something but its acknowledge", box.frames, sent);
    }
  }
  return 0;
}
