/*
 * Checks how a Windows console key event becomes the word a BIOS keyboard read gives: scan code in
 * the high byte, character in the low byte, or 0 there for function keys, arrows and Alt
 * combinations. Each table row is built into a KEY_EVENT_RECORD and passed to DecodeConsoleKey,
 * whose result says whether the event gives a key at all.
 */
#include "pc/host/win32/console_keys.h"

#include <gtest/gtest.h>

namespace {

struct KeyCase {
  const char* what;
  WORD vk;
  wchar_t ch;
  DWORD state;
  bool down;
  // The return value expected; when false, bios is not compared.
  bool known;
  uint16_t bios;
};

constexpr DWORD kShift = SHIFT_PRESSED, kCtrl = LEFT_CTRL_PRESSED, kAlt = LEFT_ALT_PRESSED;
// Windows reports AltGr as right Alt with left Ctrl, so the pair must not decode as Alt or Ctrl:
// AltGr-Q with '@' gives 0340h, the character 40h with scan code 03h, the 2 key that carries '@'
// on a US keyboard.
constexpr DWORD kAltGr = RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED;

TEST(ConsoleKeysTest, KeyEventsBecomeBiosWords) {
  const KeyCase cases[] = {
      {"a", 'A', L'a', 0, true, true, 0x1E61},
      {"Shift-A", 'A', L'A', kShift, true, true, 0x1E41},
      {"Ctrl-A", 'A', 0x01, kCtrl, true, true, 0x1E01},
      {"Enter", VK_RETURN, L'\r', 0, true, true, 0x1C0D},
      {"Esc", VK_ESCAPE, 0x1B, 0, true, true, 0x011B},
      {"Esc without its character, as wine's console sends it", VK_ESCAPE, 0, 0, true, true, 0x011B},
      {"Alt-Esc", VK_ESCAPE, 0x1B, kAlt, true, true, 0x0100},
      {"Backspace", VK_BACK, L'\b', 0, true, true, 0x0E08},
      {"Tab", VK_TAB, L'\t', 0, true, true, 0x0F09},
      {"Shift-Tab", VK_TAB, L'\t', kShift, true, true, 0x0F00},
      {"F1", VK_F1, 0, 0, true, true, 0x3B00},
      {"Shift-F1", VK_F1, 0, kShift, true, true, 0x5400},
      {"Ctrl-F10", VK_F10, 0, kCtrl, true, true, 0x6700},
      {"Alt-F10", VK_F10, 0, kAlt, true, true, 0x7100},
      {"F12", VK_F12, 0, 0, true, true, 0x8600},
      {"Alt-F12", VK_F12, 0, kAlt, true, true, 0x8C00},
      {"Home", VK_HOME, 0, 0, true, true, 0x4700},
      {"Ctrl-Home", VK_HOME, 0, kCtrl, true, true, 0x7700},
      {"Up", VK_UP, 0, 0, true, true, 0x4800},
      {"Ctrl-PgUp", VK_PRIOR, 0, kCtrl, true, true, 0x8400},
      {"Del", VK_DELETE, 0, 0, true, true, 0x5300},
      {"Alt-W", 'W', L'w', kAlt, true, true, 0x1100},
      {"Alt-X", 'X', L'x', kAlt, true, true, 0x2D00},
      {"Alt-1", '1', L'1', kAlt, true, true, 0x7800},
      {"Alt-0", '0', L'0', kAlt, true, true, 0x8100},
      // AltGr types characters (here the at sign of a German keyboard).
      {"AltGr-Q", 'Q', L'@', kAltGr, true, true, 0x0340},
      {"a non-ASCII character of code page 437", 0, L'\u00e9', 0, true, true, 0x0082},
      {"a character code page 437 has not", 0, L'\u20ac', 0, true, false, 0},
      {"Shift alone", VK_SHIFT, 0, kShift, true, false, 0},
      {"a release", 'A', L'a', 0, false, false, 0},
  };
  for (const KeyCase& c : cases) {
    // Zeroed, so wVirtualScanCode stays 0: the scan codes in the table have to be found from the
    // virtual key or the character.
    KEY_EVENT_RECORD key{};
    key.bKeyDown = c.down;
    key.wRepeatCount = 1;
    key.wVirtualKeyCode = c.vk;
    key.uChar.UnicodeChar = c.ch;
    key.dwControlKeyState = c.state;
    uint16_t bios = 0;
    EXPECT_EQ(pc::host::DecodeConsoleKey(key, &bios), c.known) << c.what;
    if (c.known) {
      EXPECT_EQ(bios, c.bios) << c.what;
    }
  }
}

}  // namespace
