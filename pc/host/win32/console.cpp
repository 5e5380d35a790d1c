// The display on Windows: video memory drawn into a console screen buffer
// of our own (the one the program was started in comes back at the end),
// keys read from the console input.
//
// A cell's character goes through code page 437 to Unicode as on Linux;
// the PC attribute byte has the console's layout already (foreground
// blue, green, red, intense; background blue, green, red), except bit 7,
// which is blink on the PC and a bright background here: it is dropped.
// In mode 7 the attribute is shown as a monochrome adapter shows it.
// Keys come as virtual keys with their shift state and become BIOS words;
// Ctrl-C and closing the window are end signals (end_signals.cpp).
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pc/bios_keyboard.h"
#include "pc/host/cp437.h"
#include "pc/host/display.h"
#include "pc/host/key_decoding.h"
#include "pc/host/monochrome_look.h"
#include "pc/host/too_small_notice.h"
#include "pc/host/win32/console_keys.h"
#include "pc/video.h"

namespace pc::host {

void NoteConsoleResize();  // end_signals.cpp
static void HandleResize();

constexpr uint8_t kAttrBlink = 0x80;
constexpr WORD kMonoNormal = 0x07, kMonoReverseLook = 0x70;
constexpr DWORD kCursorBlockPercent = 100, kCursorLinePercent = 15;
constexpr ULONGLONG kBellIntervalMs = 250;
constexpr unsigned kKeyQueueSize = 64;

// Keys that have no character: one row per virtual key, the BIOS key word
// alone, with Shift, with Ctrl, with Alt.
struct VirtualKeyRow {
  WORD vk;
  uint16_t plain, shift, ctrl, alt;
};

static constexpr VirtualKeyRow kVirtualKeys[] = {
    {VK_F1, 0x3B00, 0x5400, 0x5E00, 0x6800},     {VK_F2, 0x3C00, 0x5500, 0x5F00, 0x6900},
    {VK_F3, 0x3D00, 0x5600, 0x6000, 0x6A00},     {VK_F4, 0x3E00, 0x5700, 0x6100, 0x6B00},
    {VK_F5, 0x3F00, 0x5800, 0x6200, 0x6C00},     {VK_F6, 0x4000, 0x5900, 0x6300, 0x6D00},
    {VK_F7, 0x4100, 0x5A00, 0x6400, 0x6E00},     {VK_F8, 0x4200, 0x5B00, 0x6500, 0x6F00},
    {VK_F9, 0x4300, 0x5C00, 0x6600, 0x7000},     {VK_F10, 0x4400, 0x5D00, 0x6700, 0x7100},
    {VK_F11, 0x8500, 0x8700, 0x8900, 0x8B00},    {VK_F12, 0x8600, 0x8800, 0x8A00, 0x8C00},
    {VK_HOME, 0x4700, 0x4700, 0x7700, 0x9700},   {VK_UP, 0x4800, 0x4800, 0x8D00, 0x9800},
    {VK_PRIOR, 0x4900, 0x4900, 0x8400, 0x9900},  {VK_LEFT, 0x4B00, 0x4B00, 0x7300, 0x9B00},
    {VK_CLEAR, 0x4C00, 0x4C00, 0x8F00, 0x4C00},  {VK_RIGHT, 0x4D00, 0x4D00, 0x7400, 0x9D00},
    {VK_END, 0x4F00, 0x4F00, 0x7500, 0x9F00},    {VK_DOWN, 0x5000, 0x5000, 0x9100, 0xA000},
    {VK_NEXT, 0x5100, 0x5100, 0x7600, 0xA100},   {VK_INSERT, 0x5200, 0x5200, 0x9200, 0xA200},
    {VK_DELETE, 0x5300, 0x5300, 0x9300, 0xA300},
    // Windows gives Esc its character; wine's console gives it none, and
    // the key would be lost.
    {VK_ESCAPE, 0x011B, 0x011B, 0x011B, 0x0100},
};

// Alt with a digit key: 1..9 then 0.
static constexpr uint16_t kAltDigits[10] = {0x8100, 0x7800, 0x7900, 0x7A00, 0x7B00,
                                            0x7C00, 0x7D00, 0x7E00, 0x7F00, 0x8000};

static struct {
  bool open = false;
  HANDLE input = INVALID_HANDLE_VALUE;
  HANDLE screen = INVALID_HANDLE_VALUE;  // ours
  HANDLE before = INVALID_HANDLE_VALUE;  // the buffer that was active
  DWORD inputModeBefore = 0;
  UINT outputCodePageBefore = 0;
  CHAR_INFO shown[kScreenRows * kScreenCols];
  bool shownValid = false;
  // The last frame presented, kept to redraw after a resize.
  bool haveFrame = false;
  uint8_t cells[kVideoBytes] = {};
  DisplayFrame frame{};
  bool tooSmall = false;
  int shownCursor = -1, shownRow = -1, shownCol = -1;
  uint16_t keys[kKeyQueueSize];
  unsigned keyHead = 0, keyCount = 0;
  ULONGLONG lastBellMs = 0;
  bool belled = false;
} console;

static void QueueKey(uint16_t key) {
  if (console.keyCount == kKeyQueueSize) return;
  console.keys[(console.keyHead + console.keyCount++) % kKeyQueueSize] = key;
}

static bool TakeKey(uint16_t* key) {
  if (console.keyCount == 0) return false;
  *key = console.keys[console.keyHead];
  console.keyHead = (console.keyHead + 1) % kKeyQueueSize;
  --console.keyCount;
  return true;
}

bool DecodeConsoleKey(const KEY_EVENT_RECORD& key, uint16_t* biosKey) {
  if (!key.bKeyDown) return false;
  DWORD state = key.dwControlKeyState;
  bool shift = state & SHIFT_PRESSED;
  bool ctrl = state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED);
  // AltGr is Ctrl and right Alt together: it types characters.
  bool alt = (state & LEFT_ALT_PRESSED) || ((state & RIGHT_ALT_PRESSED) && !ctrl);
  for (const VirtualKeyRow& row : kVirtualKeys) {
    if (row.vk != key.wVirtualKeyCode) continue;
    *biosKey = alt ? row.alt : ctrl ? row.ctrl : shift ? row.shift : row.plain;
    return true;
  }
  WORD vk = key.wVirtualKeyCode;
  if (alt && vk >= 'A' && vk <= 'Z') {
    *biosKey = BiosKey(AsciiScanCode(static_cast<char>(vk)), 0);
    return true;
  }
  if (alt && vk >= '0' && vk <= '9') {
    *biosKey = kAltDigits[vk - '0'];
    return true;
  }
  if (vk == VK_TAB && shift) {
    *biosKey = BiosKey(kScanTab, 0);
    return true;
  }
  wchar_t ch = key.uChar.UnicodeChar;
  if (ch == 0) return false;
  return DecodeKeyChar(static_cast<char32_t>(ch), biosKey);
}

// Takes every console input event there is, queueing the keys.
static void DrainInput() {
  INPUT_RECORD records[32];
  DWORD count = 0;
  while (GetNumberOfConsoleInputEvents(console.input, &count) && count > 0 &&
         ReadConsoleInputW(console.input, records, 32, &count) && count > 0) {
    for (DWORD i = 0; i < count; ++i) {
      if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) {
        NoteConsoleResize();
        HandleResize();
        continue;
      }
      if (records[i].EventType != KEY_EVENT) continue;
      uint16_t key = 0;
      for (WORD repeat = 0; repeat < records[i].Event.KeyEvent.wRepeatCount; ++repeat)
        if (DecodeConsoleKey(records[i].Event.KeyEvent, &key)) QueueKey(key);
    }
  }
}

static WORD CellAttribute(uint8_t attr, bool monochrome) {
  if (!monochrome) return attr & static_cast<uint8_t>(~kAttrBlink);
  MonochromeLook look = MonochromeLookOf(attr);
  if (look.blank) return 0;
  WORD shown = look.reverse ? kMonoReverseLook : kMonoNormal;
  if (look.underline) shown |= COMMON_LVB_UNDERSCORE;
  if (look.intense) shown |= FOREGROUND_INTENSITY;
  return shown;
}

static bool WindowTooSmall(SHORT* cols, SHORT* rows) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(console.screen, &info)) return false;
  *cols = static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1);
  *rows = static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1);
  return *cols < kScreenCols || *rows < kScreenRows;
}

static void BlankBuffer() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(console.screen, &info)) return;
  DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y), written = 0;
  FillConsoleOutputCharacterW(console.screen, L' ', cells, COORD{0, 0}, &written);
  FillConsoleOutputAttribute(console.screen, kMonoNormal, cells, COORD{0, 0}, &written);
}

static void ShowTooSmall(SHORT cols, SHORT rows) {
  BlankBuffer();
  std::vector<std::string> lines = TooSmallNotice("window", cols, rows);
  for (size_t row = 0; row < lines.size(); ++row) {
    DWORD written = 0;
    WriteConsoleOutputCharacterA(console.screen, lines[row].data(), static_cast<DWORD>(lines[row].size()),
                                 COORD{0, static_cast<SHORT>(row)}, &written);
  }
  CONSOLE_CURSOR_INFO hidden{kCursorLinePercent, FALSE};
  SetConsoleCursorInfo(console.screen, &hidden);
  console.shownCursor = -1;
}

// The buffer as large as the window, so nothing scrolls and the PC screen
// stands at the window's top left.
static void FitBufferToWindow() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(console.screen, &info)) return;
  COORD size{static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1),
             static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1)};
  if (size.X != info.dwSize.X || size.Y != info.dwSize.Y) SetConsoleScreenBufferSize(console.screen, size);
}

static void ConsolePresent(const DisplayFrame& frame);

// The window changed size: start again from a blank buffer with the notice
// or the last frame, at once (the program may be waiting for a key and
// present nothing new), as the Linux terminal does.
static void HandleResize() {
  if (!console.open) return;
  FitBufferToWindow();
  BlankBuffer();
  console.tooSmall = false;
  console.shownValid = false;
  console.shownCursor = console.shownRow = console.shownCol = -1;
  if (console.haveFrame) {
    ConsolePresent(console.frame);
    return;
  }
  SHORT cols = 0, rows = 0;
  if (WindowTooSmall(&cols, &rows)) {
    ShowTooSmall(cols, rows);
    console.tooSmall = true;
  }
}

static bool ConsoleOpen(std::string* error) {
  if (console.open) return true;
  console.input = GetStdHandle(STD_INPUT_HANDLE);
  console.before = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (!GetConsoleMode(console.input, &mode)) {
    *error = "this program needs a console window: its standard input is not one";
    return false;
  }
  console.inputModeBefore = mode;
  console.screen = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                             nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
  if (console.screen == INVALID_HANDLE_VALUE) {
    *error = "the console cannot make a screen buffer for this program";
    return false;
  }
  // The buffer as large as the window, so nothing scrolls.
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(console.before, &info)) {
    COORD size{static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1),
               static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1)};
    SetConsoleScreenBufferSize(console.screen, size);
  }
  SetConsoleActiveScreenBuffer(console.screen);
  // Ctrl-C stays a signal; the window's resizes come as events.
  SetConsoleMode(console.input, ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS);
  FlushConsoleInputBuffer(console.input);
  console.open = true;
  console.haveFrame = false;
  console.tooSmall = false;
  console.shownValid = false;
  console.shownCursor = console.shownRow = console.shownCol = -1;
  console.keyHead = console.keyCount = 0;
  return true;
}

static void ConsoleClose() {
  if (!console.open) return;
  console.open = false;
  SetConsoleMode(console.input, console.inputModeBefore);
  if (console.before != INVALID_HANDLE_VALUE) SetConsoleActiveScreenBuffer(console.before);
  CloseHandle(console.screen);
  console.screen = INVALID_HANDLE_VALUE;
}

static void ConsolePresent(const DisplayFrame& frame) {
  if (!console.open) return;
  if (frame.cells != console.cells) memcpy(console.cells, frame.cells, kVideoBytes);
  console.frame = frame;
  console.frame.cells = console.cells;
  console.haveFrame = true;
  SHORT cols = 0, rows = 0;
  bool tooSmall = WindowTooSmall(&cols, &rows);
  if (tooSmall) {
    if (!console.tooSmall || !console.shownValid) ShowTooSmall(cols, rows);
    console.tooSmall = true;
    console.shownValid = true;
    return;
  }
  if (console.tooSmall) console.shownValid = false;
  console.tooSmall = false;
  CHAR_INFO cells[kScreenRows * kScreenCols];
  for (int i = 0; i < kScreenRows * kScreenCols; ++i) {
    uint8_t character = frame.cells[i * 2], attr = frame.cells[i * 2 + 1];
    WORD shown = CellAttribute(attr, frame.monochrome);
    cells[i].Char.UnicodeChar = shown == 0 ? L' ' : static_cast<wchar_t>(Cp437ToUnicode(character));
    cells[i].Attributes = shown;
  }
  if (!console.shownValid || memcmp(cells, console.shown, sizeof cells) != 0) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(console.screen, &info);
    SMALL_RECT area{info.srWindow.Left, info.srWindow.Top, static_cast<SHORT>(info.srWindow.Left + kScreenCols - 1),
                    static_cast<SHORT>(info.srWindow.Top + kScreenRows - 1)};
    WriteConsoleOutputW(console.screen, cells, COORD{kScreenCols, kScreenRows}, COORD{0, 0}, &area);
    memcpy(console.shown, cells, sizeof cells);
    console.shownValid = true;
  }
  int wanted = !frame.cursorVisible ? 0 : frame.cursorBlock ? 2 : 1;
  if (wanted != console.shownCursor) {
    CONSOLE_CURSOR_INFO cursor{wanted == 2 ? kCursorBlockPercent : kCursorLinePercent, wanted != 0};
    SetConsoleCursorInfo(console.screen, &cursor);
    console.shownCursor = wanted;
  }
  if (frame.cursorRow != console.shownRow || frame.cursorCol != console.shownCol) {
    int row = frame.cursorRow, col = frame.cursorCol;
    if (row < 0 || row >= kScreenRows || col < 0 || col >= kScreenCols) row = col = 0;
    SetConsoleCursorPosition(console.screen, COORD{static_cast<SHORT>(col), static_cast<SHORT>(row)});
    console.shownRow = frame.cursorRow;
    console.shownCol = frame.cursorCol;
  }
}

static bool ConsoleReadKey(unsigned timeoutMs, uint16_t* key) {
  if (!console.open) return false;
  if (TakeKey(key)) return true;
  ULONGLONG deadline = GetTickCount64() + timeoutMs;
  for (;;) {
    DrainInput();
    if (TakeKey(key)) return true;
    ULONGLONG now = GetTickCount64();
    if (now >= deadline) return false;
    // Events that are no keys (focus, mouse) end the wait too: look again.
    if (WaitForSingleObject(console.input, static_cast<DWORD>(deadline - now)) != WAIT_OBJECT_0) {
      DrainInput();
      return TakeKey(key);
    }
  }
}

static WaitHandle ConsoleInputHandle() {
  return console.open ? reinterpret_cast<WaitHandle>(console.input) : kNoWaitHandle;
}

static void ConsoleBell() {
  if (!console.open) return;
  ULONGLONG now = GetTickCount64();
  if (console.belled && now - console.lastBellMs < kBellIntervalMs) return;
  console.belled = true;
  console.lastBellMs = now;
  MessageBeep(MB_OK);
}

const DisplayOps terminalDisplay = {"console", ConsoleOpen, ConsoleClose, ConsolePresent,
                                    ConsoleReadKey, ConsoleBell, ConsoleInputHandle};

}  // namespace pc::host
