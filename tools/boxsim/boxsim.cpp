// boxsim: the programming box persprog talks to, on a pseudo-terminal or a
// real serial line (on Windows a COM port).
//
// The box holds two 128-byte EEPROMs (selector 0 and 1) and executes 8-byte
// frames:
//   read all       e,   0,  3 3 3 3 3 3        -> the 128 image bytes
//   write channel  e+2, c,  six channel bytes   -> ETX after programming
//   write word     e+6, w,  low, high, 0 0 0 0  -> ETX after programming
// Channel c (1..16) is EEPROM bytes 6(c-1)..6(c-1)+5; word w is bytes 2w
// and 2w+1. The EEPROM file (256 bytes: selector 0, then 1) is written back
// after every programmed word. A gap on the line of more than
// kFrameGapMs drops a partly received frame, so the box falls back into
// step after garbage.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "radioprog_version.h"
#include "tools/common/sim_line.h"

namespace {

constexpr size_t kEepromBytes = 128;
constexpr size_t kFrameBytes = 8;
// At 1200 baud 8-O-2 a character takes 12 bits, or 10 ms, so this limit is about 25 character
// times. A frame sent without a break stays well inside it.
constexpr int kFrameGapMs = 250;
constexpr uint8_t ETX = 0x03;
constexpr uint8_t kWrongAck = 0x15;  // what a confused box might send instead

// The selector, 0 or 1, is added to the code, so each operation owns two neighbouring values: 0
// and 1 read, 2 and 3 write a channel, 6 and 7 write a word. Codes 4 and 5 belong to no operation.
enum FrameCode : uint8_t {
  kReadAll = 0,       // + selector
  kWriteChannel = 2,  // + selector
  kWriteWord = 6,     // + selector
};

// The defaults give a box that answers every valid frame at once and correctly; each switch adds
// one delay or one kind of misbehaviour. After a successful parse exactly one of linkPath and
// devicePath is filled.
struct BoxOptions {
  std::string linkPath;
  std::string devicePath;
  std::string eepromPath;
  bool pace = false;
  unsigned wordMs = 0;
  unsigned holdMs = 0;           // as a USB adapter's latency timer
  bool silent = false;
  bool wrongAck = false;
  int shortRead = -1;  // bytes to send of a read, -1 = all
  bool echo = false;             // every byte received goes straight back
  bool flood = false;            // random bytes without pause, many of them ETX
  unsigned trailingEtx = 0;      // ETX bytes sent behind a read's image
  bool silentAfterRead = false;  // answers the first read, then nothing
};

// The one state that all handlers share. Between calls of TakeByte, frameFill stays within 0..7,
// because the eighth byte resets it. The bytes in frame remain valid while the frame is handled,
// as nothing else is taken in meanwhile.
static struct {
  BoxOptions options;
  uint8_t eeprom[2][kEepromBytes];
  SimLine line;
  uint8_t frame[kFrameBytes];
  size_t frameFill = 0;
  uint64_t frameStartMicros = 0;
  uint64_t lastByteMicros = 0;
  unsigned frames = 0;
  bool readDone = false;  // for --silent-after-read
  uint32_t floodSeed = 1;
} box;


void Usage(FILE* out) {
  fprintf(out,
          "usage: boxsim %s [--eeprom FILE] [--pace] [--word-ms N] [--hold-ms N]\n"
          "              [--silent] [--wrong-ack] [--short-read N] [--echo] [--flood]\n"
          "              [--trailing-etx N] [--silent-after-read]\n"
          "%s"
          "  --eeprom FILE    256 bytes: EEPROM of selector 0, then of selector 1\n"
          "                   (missing: both erased, all FF); written after every word\n"
          "  --pace           send at the line rate the program set\n"
          "  --word-ms N      programming time per EEPROM word\n"
          "  --hold-ms N      hand replies over as a USB adapter does: in packets of 62\n"
          "                   bytes, one that does not fill N ms after its first byte\n"
          "  --silent         never answer\n"
          "  --wrong-ack      answer write frames with 15h instead of ETX\n"
          "  --short-read N   send only N bytes of a read\n"
          "  --echo           send every byte received straight back\n"
          "  --flood          send random bytes without pause, many of them ETX\n"
          "  --trailing-etx N send N bytes of ETX behind the image of a read\n"
          "  --silent-after-read  answer the first read, then nothing\n"
          "  --help, --version\n",
          LineOptionsSynopsis().c_str(), LineOptionsHelp("1200 baud 8-O-2").c_str());
}

// Returns false on an unknown argument, a missing value or a number out of range. Options parsed
// before the failure have already been stored, so the result must not be used then.
bool ParseOptions(int argc, char** argv, BoxOptions* options) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Moves i on past the value, so the loop does not read it as an option of its own.
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    std::string number;
    long long n = 0;
    if (arg == "--link") {
      if (!PseudoTerminalsOffered() || !value(&options->linkPath)) return false;
    } else if (arg == "--device") {
      if (!value(&options->devicePath)) return false;
    } else if (arg == "--eeprom") {
      if (!value(&options->eepromPath)) return false;
    } else if (arg == "--pace") {
      options->pace = true;
    } else if (arg == "--word-ms") {
      if (!value(&number) || !ParseNumber(number, 0, 600000, &n)) return false;
      options->wordMs = static_cast<unsigned>(n);
    } else if (arg == "--hold-ms") {
      if (!value(&number) || !ParseNumber(number, 0, 10000, &n)) return false;
      options->holdMs = static_cast<unsigned>(n);
    } else if (arg == "--silent") {
      options->silent = true;
    } else if (arg == "--wrong-ack") {
      options->wrongAck = true;
    } else if (arg == "--short-read") {
      if (!value(&number) || !ParseNumber(number, 0, static_cast<long>(kEepromBytes), &n)) return false;
      options->shortRead = static_cast<int>(n);
    } else if (arg == "--echo") {
      options->echo = true;
    } else if (arg == "--flood") {
      options->flood = true;
    } else if (arg == "--trailing-etx") {
      if (!value(&number) || !ParseNumber(number, 0, 100000, &n)) return false;
      options->trailingEtx = static_cast<unsigned>(n);
    } else if (arg == "--silent-after-read") {
      options->silentAfterRead = true;
    } else {
      return false;
    }
  }
  // Comparing the two empty() results acts as an exclusive or: naming both a link and a device
  // fails, and so does naming neither.
  return options->linkPath.empty() != options->devicePath.empty();
}

void LoadEeprom() {
  // Erased EEPROM reads as FF, so everything the file does not supply must be set before the read.
  // A 128-byte file, for example, fills selector 0 and leaves selector 1 erased.
  memset(box.eeprom, 0xFF, sizeof box.eeprom);
  if (box.options.eepromPath.empty()) return;
  FILE* file = fopen(box.options.eepromPath.c_str(), "rb");
  if (!file) return;
  size_t got = fread(box.eeprom, 1, sizeof box.eeprom, file);
  fclose(file);
  if (got != sizeof box.eeprom)
    fprintf(stderr, "boxsim: %s has %zu bytes, not 256; the rest is erased\n", box.options.eepromPath.c_str(), got);
}

void SaveEeprom() {
  // Without a file the image lives in memory only and is lost at exit.
  if (box.options.eepromPath.empty()) return;
  if (!SaveFileAtomically(box.options.eepromPath, &box.eeprom[0][0], sizeof box.eeprom))
    fprintf(stderr, "boxsim: cannot write %s\n", box.options.eepromPath.c_str());
}

// persprog's line: 1200 baud, 8 data bits, odd parity, 2 stop bits.
constexpr LineFormat kBoxLine{1200, 8, true, 2};

// Returns the time per character, with 0 meaning no pacing. The line format is asked for at each
// use and not remembered, so a rate the program sets later takes effect.
unsigned PaceMicros() { return box.options.pace ? CharacterMicros(ReadLineFormat(box.line, kBoxLine)) : 0; }

// With pacing, the frame has not fully arrived until its 8 characters have
// had time to cross the line.
void WaitForFrameOnWire() {
  unsigned perChar = PaceMicros();
  if (perChar == 0) return;
  // Counted from the first byte of the frame, so time already spent receiving it is credited. At
  // 10 ms per character the frame is due 80 ms after its first byte; if 30 ms have passed, 50 ms
  // are slept.
  uint64_t due = box.frameStartMicros + static_cast<uint64_t>(perChar) * kFrameBytes;
  uint64_t now = MonotonicMicros();
  if (due > now) SleepMicros(due - now);
}

void ProgrammingPause(unsigned words) {
  // The option's limit of 600000 ms keeps words * wordMs within 32 bits, and the ull factor widens
  // the product before it becomes microseconds. With --word-ms 10 a channel of three words takes
  // 30 ms.
  if (box.options.wordMs > 0) SleepMicros(words * box.options.wordMs * 1000ull);
}

bool DeadAfterRead() { return box.options.silentAfterRead && box.readDone; }
bool Silent() { return box.options.silent || DeadAfterRead(); }

// Replies to frames all go through here, which is what lets the silent modes suppress them in one
// place. Echo and flood write to the line directly and are therefore not silenced.
void Answer(const uint8_t* bytes, size_t count) {
  if (Silent() || count == 0) return;
  WriteLine(box.line, bytes, count, PaceMicros());
}

void AnswerAck() {
  uint8_t ack = box.options.wrongAck ? kWrongAck : ETX;
  Answer(&ack, 1);
}

const char* AnswerText(const char* normal) { return Silent() ? "no answer (silent)" : normal; }

void HandleRead(uint8_t selector) {
  size_t count = kEepromBytes;
  // A limit of 0 sends no image bytes at all, yet ETX bytes asked for with --trailing-etx still
  // follow.
  if (box.options.shortRead >= 0 && static_cast<size_t>(box.options.shortRead) < count)
    count = static_cast<size_t>(box.options.shortRead);
  Answer(box.eeprom[selector], count);
  printf("frame %u: read all, eeprom %u -> %s %zu bytes\n", box.frames, selector,
         AnswerText("sent"), count);
  if (box.options.trailingEtx > 0 && !Silent()) {
    std::string run(box.options.trailingEtx, static_cast<char>(ETX));
    Answer(reinterpret_cast<const uint8_t*>(run.data()), run.size());
    printf("  and %u bytes of ETX behind it\n", box.options.trailingEtx);
  }
  // Set last, because Silent() looks at it: set any earlier, --silent-after-read would swallow the
  // first read's own answer.
  box.readDone = true;
}

void HandleWriteChannel(uint8_t selector, uint8_t channel, const uint8_t* bytes) {
  // In this state the frame is logged but changes nothing in the EEPROM. Plain --silent differs:
  // it still programs and saves, and only the acknowledgement is withheld.
  if (DeadAfterRead()) {
    printf("frame %u: write channel %u, eeprom %u -> %s\n", box.frames, channel, selector, AnswerText(""));
    return;
  }
  // Channel 0 would give offset -6, before the array. Channel 16, the last, covers bytes 90 to 95.
  // A refused frame gets no reply of any kind.
  if (channel < 1 || channel > 16) {
    printf("frame %u: write channel %u, eeprom %u -> ignored (no such channel)\n", box.frames, channel, selector);
    return;
  }
  ProgrammingPause(3);
  memcpy(&box.eeprom[selector][6 * (channel - 1)], bytes, 6);
  // Saving comes before the acknowledgement, so a program that has its ETX finds the file already
  // brought up to date.
  SaveEeprom();
  AnswerAck();
  printf("frame %u: write channel %u, eeprom %u: %02X %02X %02X %02X %02X %02X -> %s\n", box.frames, channel,
         selector, bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5],
         AnswerText(box.options.wrongAck ? "15h" : "ETX"));
}

void HandleWriteWord(uint8_t selector, uint8_t word, uint8_t low, uint8_t high) {
  if (DeadAfterRead()) {
    printf("frame %u: write word %02Xh, eeprom %u -> %s\n", box.frames, word, selector, AnswerText(""));
    return;
  }
  // Word 63 is the last, at bytes 126 and 127. Words 0 to 47 overlap the channel area; 48 to 63
  // can be reached by word writes alone.
  if (word >= kEepromBytes / 2) {
    printf("frame %u: write word %02Xh, eeprom %u -> ignored (no such word)\n", box.frames, word, selector);
    return;
  }
  ProgrammingPause(1);
  box.eeprom[selector][2 * word] = low;
  box.eeprom[selector][2 * word + 1] = high;
  SaveEeprom();
  AnswerAck();
  printf("frame %u: write word %02Xh, eeprom %u: %02X %02X -> %s\n", box.frames, word, selector, low, high,
         AnswerText(box.options.wrongAck ? "15h" : "ETX"));
}

void HandleFrame() {
  ++box.frames;
  WaitForFrameOnWire();
  const uint8_t* f = box.frame;
  // Subtracting the base code leaves the selector. The frame 07 05 12 34 00 00 00 00, for
  // instance, writes word 5 of EEPROM 1: byte 10 becomes 12h and byte 11 becomes 34h. Padding
  // bytes are not checked.
  switch (f[0]) {
    case kReadAll:
    case kReadAll + 1:
      HandleRead(f[0] - kReadAll);
      break;
    case kWriteChannel:
    case kWriteChannel + 1:
      HandleWriteChannel(f[0] - kWriteChannel, f[1], f + 2);
      break;
    case kWriteWord:
    case kWriteWord + 1:
      HandleWriteWord(f[0] - kWriteWord, f[1], f[2], f[3]);
      break;
    default:
      printf("frame %u: unknown code %02Xh -> ignored\n", box.frames, f[0]);
      break;
  }
  // Output to a pipe or file is buffered in blocks; flushing lets whoever follows the log see each
  // frame as it is handled.
  fflush(stdout);
}

// One burst of noise: 16 random bytes, every fourth of them ETX.
void Flood() {
  uint8_t noise[16];
  for (size_t i = 0; i < sizeof noise; ++i) {
    // The seed starts at 1 in each run, so the noise sequence repeats. Bits 16 to 23 are used
    // because the low bits of such a generator have short periods.
    box.floodSeed = box.floodSeed * 1103515245u + 12345u;
    noise[i] = i % 4 == 0 ? ETX : static_cast<uint8_t>(box.floodSeed >> 16);
  }
  WriteLine(box.line, noise, sizeof noise, PaceMicros());
}

void TakeByte(uint8_t byte) {
  uint64_t now = MonotonicMicros();
  // The gap counts only inside a frame. Between frames any pause is fine, including the time
  // HandleFrame itself spends sleeping.
  if (box.frameFill > 0 && now - box.lastByteMicros > kFrameGapMs * 1000ull) {
    printf("dropped %zu bytes of an incomplete frame\n", box.frameFill);
    box.frameFill = 0;
  }
  box.lastByteMicros = now;
  if (box.frameFill == 0) box.frameStartMicros = now;
  box.frame[box.frameFill++] = byte;
  if (box.frameFill == kFrameBytes) {
    // Emptied before handling, so the next byte starts a new frame whatever the outcome, unknown
    // codes included.
    box.frameFill = 0;
    HandleFrame();
  }
}

}  // namespace

// The fuzz target compiles this file without main and feeds the frame
// handling directly.
#ifndef BOXSIM_NO_MAIN
int main(int argc, char** argv) {
  // Recognised only as the sole argument; next to others, --help and --version count as unknown
  // options and end with code 2.
  if (argc == 2 && std::string(argv[1]) == "--help") {
    Usage(stdout);
    return 0;
  }
  if (argc == 2 && std::string(argv[1]) == "--version") {
    printf("boxsim (radioprog) %s\n", RADIOPROG_VERSION);
    return 0;
  }
  if (!ParseOptions(argc, argv, &box.options)) {
    Usage(stderr);
    return 2;
  }
  LoadEeprom();
  std::string error;
  bool opened = box.options.linkPath.empty()
                    ? OpenSerialDevice(&box.line, box.options.devicePath, kBoxLine, &error)
                    : OpenPseudoTerminalLink(&box.line, box.options.linkPath, &error);
  if (!opened) {
    fprintf(stderr, "boxsim: %s\n", error.c_str());
    return 1;
  }
  box.line.holdMicros = box.options.holdMs * 1000;
  // Done before the serving message, so a parent that waits for that message and then sends a stop
  // signal still gets an orderly close.
  CatchStopSignals();
  printf("boxsim: serving on %s\n",
         box.options.linkPath.empty() ? box.options.devicePath.c_str() : box.options.linkPath.c_str());
  fflush(stdout);
  uint8_t buffer[256];
  while (!StopRequested()) {
    if (box.options.flood) Flood();
    // Flooding passes a short wait, so the loop comes round to the next burst even when the
    // program sends nothing.
    int n = ReadLine(box.line, buffer, sizeof buffer, box.options.flood ? 2 : -1);
    if (n < 0) {
      fprintf(stderr, "boxsim: the line is gone\n");
      break;
    }
    // The echo goes out before the bytes are interpreted, so it precedes any answer they trigger.
    if (n > 0 && box.options.echo) WriteLine(box.line, buffer, static_cast<size_t>(n), PaceMicros());
    // One read may hold part of a frame or several frames; TakeByte keeps the partial state from
    // one read to the next.
    for (int i = 0; i < n; ++i) TakeByte(buffer[i]);
  }
  CloseLine(&box.line);
  return 0;
}
#endif
