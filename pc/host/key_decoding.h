// Keys from the terminal, as the curses library reports them, turned into
// BIOS key words (scan code << 8 | character; extended keys character 0).
//
// Four tables, one row per key: characters (ASCII with the scan code of
// its key on a US keyboard, control characters included), curses key codes
// (function, cursor and keypad keys), the extra keys curses reports by
// name (Ctrl- and Alt-cursor keys), and raw escape sequences that
// terminals send but their descriptions may not list (xterm-style F1-F4 and
// Home/End, and Alt-letters, which arrive as Esc then the letter).
// RegisterKeySequences hands the missing sequences to curses, so that a
// lone Esc is still told apart from them by the Esc delay alone.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc::host {

struct KeySequence {
  const char* bytes;  // what the terminal sends
  uint16_t biosKey;
};

// The escape sequence table. Row i, once registered, comes back from curses
// as key code kFirstSequenceCode + i.
const KeySequence* KeySequences(size_t* count);
// Far above the curses key codes and the codes curses hands out itself to
// the extra keys a description names (Ctrl-Up and the like, from 01000 up).
constexpr int kFirstSequenceCode = 0x6000;

// Registers with the current curses screen every sequence of the table
// that its terminal description does not already decode (and that does
// not clash with one it does). Returns how many were registered.
int RegisterKeySequences();

// The scan code of the key that types ASCII character c on a US keyboard.
uint8_t AsciiScanCode(char c);

// A character as wget_wch returns it (ASCII, or a Unicode character that
// code page 437 can show). False when it is no key the PC could type.
bool DecodeKeyChar(char32_t ch, uint16_t* biosKey);

// A key code as wget_wch returns it with KEY_CODE_YES (curses key codes,
// the extra keys the description names, registered sequences). False for codes without a BIOS key, such as
// KEY_RESIZE and the mouse.
bool DecodeKeyCode(int code, uint16_t* biosKey);

}  // namespace pc::host
