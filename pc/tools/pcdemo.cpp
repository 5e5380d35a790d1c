// pcdemo: a test screen for the terminal display, and a key echo.
//
//   pcdemo [--keylog FILE] [--exit-after N] [--idle] [--hide-cursor] [--block-cursor]
//          [--no-stop]
//
// The screen (rows and columns 0-based):
//   row 2, columns 0, 2, 4, ...: the glyphs of kGlyphs, one every other cell
//   rows 4-11: one row per background colour 0-7; in it, at column 3 x fg,
//              the attribute (bg << 4 | fg) in hex, written in that attribute
//   row 12, columns 0, 3, 6, 9: blinking attributes 8Fh, 9Eh, C7h, F0h
//   row 14: "Last key: XXXX"; rows 16-23 the last eight keys
// Each key read is appended to the key log as "key XXXX" (the BIOS word in
// hex). The key b starts ten tones 50 ms apart (the host's bell limit shows).
// Ctrl-Q (or the Nth key with --exit-after N) leaves with status 0.
// --idle only waits for keys, drawing nothing after the first screen.
// --no-stop leaves by exit() without StopMachine, as a program that forgets.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pc/bios_keyboard.h"
#include "pc/clock.h"
#include "pc/machine.h"
#include "pc/speaker.h"
#include "pc/video.h"

namespace {

constexpr uint8_t kGlyphs[] = {201, 187, 200, 188, 186, 205, 218, 191, 192, 217, 179, 196,
                               177, 219, 223, 220, 24,  25,  26,  16,  17,  127};
constexpr uint8_t kBlinkAttrs[] = {0x8F, 0x9E, 0xC7, 0xF0};
constexpr uint16_t kCtrlQ = 0x1011;
constexpr int kGlyphRow = 2;
constexpr int kColourRow = 4;
constexpr int kBlinkRow = 12;
constexpr int kLastKeyRow = 14;
constexpr int kKeyListRow = 16;
constexpr int kKeyListRows = 8;

struct Options {
  const char* keyLog = nullptr;
  long exitAfter = 0;
  bool idle = false;
  bool hideCursor = false;
  bool blockCursor = false;
  bool noStop = false;
};

void Put(int row, int col, uint8_t character, uint8_t attr) {
  uint8_t* cell = pc::VideoMemory() + row * pc::kRowBytes + col * 2;
  cell[0] = character;
  cell[1] = attr;
}

void PutText(int row, int col, const std::string& text, uint8_t attr) {
  for (size_t i = 0; i < text.size() && col + static_cast<int>(i) < pc::kScreenCols; ++i) {
    Put(row, col + static_cast<int>(i), static_cast<uint8_t>(text[i]), attr);
  }
}

std::string Hex(unsigned value, int digits) {
  char text[8];
  snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

void DrawTestScreen() {
  PutText(0, 0, "pcdemo: glyphs, colours and keys. Ctrl-Q leaves.", 0x07);
  for (size_t i = 0; i < sizeof kGlyphs; ++i) Put(kGlyphRow, static_cast<int>(i) * 2, kGlyphs[i], 0x07);
  for (int background = 0; background < 8; ++background) {
    for (int foreground = 0; foreground < 16; ++foreground) {
      uint8_t attr = static_cast<uint8_t>(background << 4 | foreground);
      PutText(kColourRow + background, foreground * 3, Hex(attr, 2), attr);
    }
  }
  for (size_t i = 0; i < sizeof kBlinkAttrs; ++i) {
    PutText(kBlinkRow, static_cast<int>(i) * 3, Hex(kBlinkAttrs[i], 2), kBlinkAttrs[i]);
  }
  PutText(kLastKeyRow, 0, "Last key: none", 0x07);
}

void ShowKey(uint16_t key, long count) {
  std::string line = "key " + Hex(key, 4);
  PutText(kLastKeyRow, 10, Hex(key, 4), 0x0F);
  int row = kKeyListRow + static_cast<int>((count - 1) % kKeyListRows);
  PutText(row, 0, Hex(static_cast<unsigned>(count), 4) + " " + line, 0x07);
  pc::BiosSetCursorPos(static_cast<uint8_t>(kLastKeyRow), 14);
}

void RingTones() {
  for (int i = 0; i < 10; ++i) {
    pc::Sound(880);
    pc::Delay(10);
    pc::NoSound();
    pc::Delay(40);
  }
}

bool ParseOptions(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    bool hasValue = i + 1 < argc;
    if (strcmp(argv[i], "--keylog") == 0 && hasValue) {
      options->keyLog = argv[++i];
    } else if (strcmp(argv[i], "--exit-after") == 0 && hasValue) {
      options->exitAfter = strtol(argv[++i], nullptr, 10);
    } else if (strcmp(argv[i], "--idle") == 0) {
      options->idle = true;
    } else if (strcmp(argv[i], "--hide-cursor") == 0) {
      options->hideCursor = true;
    } else if (strcmp(argv[i], "--block-cursor") == 0) {
      options->blockCursor = true;
    } else if (strcmp(argv[i], "--no-stop") == 0) {
      options->noStop = true;
    } else {
      fprintf(stderr, "pcdemo: unknown option %s\n", argv[i]);
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, &options)) return 2;
  FILE* log = nullptr;
  if (options.keyLog && !(log = fopen(options.keyLog, "a"))) {
    fprintf(stderr, "pcdemo: cannot open %s: %s\n", options.keyLog, strerror(errno));
    return 2;
  }
  std::string error;
  pc::MachineOptions machineOptions;
  machineOptions.display = pc::DisplayKind::terminal;
  if (!pc::StartMachine(argc, argv, machineOptions, &error)) {
    fprintf(stderr, "pcdemo: %s\n", error.c_str());
    return 1;
  }
  DrawTestScreen();
  if (options.hideCursor) pc::BiosSetCursorShape(0x20, 0);
  if (options.blockCursor) pc::BiosSetCursorShape(0, 7);
  pc::BiosSetCursorPos(static_cast<uint8_t>(kLastKeyRow), 14);

  for (long count = 1;; ++count) {
    uint16_t key = pc::BiosReadKey();
    if (log) {
      fprintf(log, "key %04X\n", key);
      fflush(log);
    }
    if (!options.idle) ShowKey(key, count);
    if ((key & 0xFF) == 'b') RingTones();
    if (key == kCtrlQ || (options.exitAfter > 0 && count >= options.exitAfter)) break;
  }
  if (log) fclose(log);
  if (options.noStop) exit(0);
  pc::StopMachine();
  return 0;
}
