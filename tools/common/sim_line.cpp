// The host-neutral part of a simulator's line: pacing, held packets, the
// character time and the option numbers.
#include "tools/common/sim_line.h"

#include <algorithm>
#include <cstdlib>

// Counts one start bit: 8 data bits, parity and 2 stop bits make 12 bits, which at 1200 baud is
// 10000 us. The result is rounded down, and a baud rate of 0 counts as 1200 to avoid dividing by
// zero.
unsigned CharacterMicros(const LineFormat& format) {
  unsigned bits = 1 + format.dataBits + (format.parity ? 1 : 0) + format.stopBits;
  return static_cast<unsigned>(1000000ull * bits / (format.baud ? format.baud : 1200));
}

// A full packet goes when its last byte came in; a short one when the
// timer, started by its first byte, runs out.
static bool WriteHeld(const SimLine& line, const uint8_t* bytes, size_t count, unsigned paceMicros) {
  uint64_t start = MonotonicMicros();
  for (size_t sent = 0; sent < count;) {
    size_t packet = std::min(kHeldPacketBytes, count - sent);
    uint64_t lastIn = start + static_cast<uint64_t>(sent + packet) * paceMicros;
    uint64_t firstIn = start + static_cast<uint64_t>(sent + 1) * paceMicros;
    uint64_t due = packet == kHeldPacketBytes ? lastIn : std::max(lastIn, firstIn + line.holdMicros);
    uint64_t now = MonotonicMicros();
    if (due > now) SleepMicros(due - now);
    if (!WriteAll(line, bytes + sent, packet)) return false;
    sent += packet;
  }
  return true;
}

bool WriteLine(const SimLine& line, const uint8_t* bytes, size_t count, unsigned paceMicros) {
  if (line.holdMicros > 0) return WriteHeld(line, bytes, count, paceMicros);
  if (paceMicros == 0) return WriteAll(line, bytes, count);
  uint64_t next = MonotonicMicros();
  for (size_t sent = 0; sent < count; ++sent) {
    next += paceMicros;
    uint64_t now = MonotonicMicros();
    if (next > now) SleepMicros(next - now);
    if (!WriteAll(line, bytes + sent, 1)) return false;
  }
  return true;
}

bool ParseNumber(const std::string& text, long long low, long long high, long long* out) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 12) return false;
  long long value = strtoll(text.c_str(), nullptr, 10);
  if (value < low || value > high) return false;
  *out = value;
  return true;
}
