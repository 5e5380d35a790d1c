// Console key events to BIOS key words, for the Windows console display.
//
// A key press becomes the word the BIOS gives for it (scan code << 8 |
// character; extended keys character 0): F1-F12 with Shift, Ctrl and Alt,
// the cursor and editing keys alone and with Ctrl or Alt, Alt with a
// letter or digit, Shift-Tab, and every character the keyboard types
// through the code page 437 table. Releases and keys the PC has not
// (Shift alone, the Windows keys) give nothing.
#pragma once

#include <windows.h>

#include <cstdint>

namespace pc::host {

bool DecodeConsoleKey(const KEY_EVENT_RECORD& key, uint16_t* biosKey);

}  // namespace pc::host
