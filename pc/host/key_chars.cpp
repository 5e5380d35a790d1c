// Typed characters to BIOS key words, for every host's keyboard: the
// terminal's (key_decoding.cpp) and the Windows console's.
#include "pc/host/key_decoding.h"

#include <array>

#include "pc/bios_keyboard.h"
#include "pc/host/cp437.h"

namespace pc::host {

// Scan code of the key that types each ASCII character on a US keyboard
// (shifted or with Ctrl where needed). Row N holds characters N0h-NFh.
static constexpr std::array<uint8_t, 128> kAsciiScan = {
    // 00h-0Fh: Ctrl-@, Ctrl-A..Ctrl-O (08h Backspace, 09h Tab, 0Dh Enter)
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x0E, 0x0F, 0x24, 0x25, 0x26, 0x1C, 0x31, 0x18,
    // 10h-1Fh: Ctrl-P..Ctrl-Z, Esc, Ctrl-\ Ctrl-] Ctrl-^ Ctrl-_
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x01, 0x2B, 0x1B, 0x07, 0x0C,
    //  sp    !     "     #     $     %     &     '     (     )     *     +     ,     -     .     /
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,
    //  0     1     2     3     4     5     6     7     8     9     :     ;     <     =     >     ?
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,
    //  @     A     B     C     D     E     F     G     H     I     J     K     L     M     N     O
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    //  P     Q     R     S     T     U     V     W     X     Y     Z     [     \     ]     ^     _
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,
    //  `     a     b     c     d     e     f     g     h     i     j     k     l     m     n     o
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    //  p     q     r     s     t     u     v     w     x     y     z     {     |     }     ~    DEL
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29, 0x0E,
};

// Characters the terminal sends for a key whose BIOS character differs:
// Enter may come as line feed, Backspace as DEL.
constexpr char32_t kLineFeed = 0x0A;
constexpr char32_t kDelete = 0x7F;

bool DecodeKeyChar(char32_t ch, uint16_t* biosKey) {
  if (ch == kLineFeed) {
    *biosKey = BiosKey(kScanEnter, '\r');
    return true;
  }
  if (ch == kDelete) {
    *biosKey = BiosKey(kScanBackspace, '\b');
    return true;
  }
  if (ch < kAsciiScan.size()) {
    *biosKey = BiosKey(kAsciiScan[ch], static_cast<uint8_t>(ch));
    return true;
  }
  // Typed with Alt and the keypad on a PC: no scan code.
  uint8_t code = 0;
  if (!UnicodeToCp437(ch, &code)) return false;
  *biosKey = BiosKey(0, code);
  return true;
}

uint8_t AsciiScanCode(char c) { return kAsciiScan[static_cast<unsigned char>(c) & 0x7F]; }

}  // namespace pc::host
