#include "pc/host/key_decoding.h"

#include <curses.h>

#include <array>
#include <cstring>
#include <iterator>

#include "pc/bios_keyboard.h"

namespace pc::host {

struct KeyCodeRow {
  int code;
  uint16_t biosKey;
};

static constexpr KeyCodeRow kKeyCodes[] = {
    {KEY_F(1), 0x3B00},  {KEY_F(2), 0x3C00},  {KEY_F(3), 0x3D00},  {KEY_F(4), 0x3E00},
    {KEY_F(5), 0x3F00},  {KEY_F(6), 0x4000},  {KEY_F(7), 0x4100},  {KEY_F(8), 0x4200},
    {KEY_F(9), 0x4300},  {KEY_F(10), 0x4400}, {KEY_F(11), 0x8500}, {KEY_F(12), 0x8600},
    // Shift-F1..F10, Ctrl-F1..F10, Alt-F1..F10 as xterm-style descriptions number them
    {KEY_F(13), 0x5400}, {KEY_F(14), 0x5500}, {KEY_F(15), 0x5600}, {KEY_F(16), 0x5700},
    {KEY_F(17), 0x5800}, {KEY_F(18), 0x5900}, {KEY_F(19), 0x5A00}, {KEY_F(20), 0x5B00},
    {KEY_F(21), 0x5C00}, {KEY_F(22), 0x5D00},
    {KEY_F(25), 0x5E00}, {KEY_F(26), 0x5F00}, {KEY_F(27), 0x6000}, {KEY_F(28), 0x6100},
    {KEY_F(29), 0x6200}, {KEY_F(30), 0x6300}, {KEY_F(31), 0x6400}, {KEY_F(32), 0x6500},
    {KEY_F(33), 0x6600}, {KEY_F(34), 0x6700},
    {KEY_F(49), 0x6800}, {KEY_F(50), 0x6900}, {KEY_F(51), 0x6A00}, {KEY_F(52), 0x6B00},
    {KEY_F(53), 0x6C00}, {KEY_F(54), 0x6D00}, {KEY_F(55), 0x6E00}, {KEY_F(56), 0x6F00},
    {KEY_F(57), 0x7000}, {KEY_F(58), 0x7100},
    {KEY_HOME, 0x4700},  {KEY_UP, 0x4800},    {KEY_PPAGE, 0x4900}, {KEY_LEFT, 0x4B00},
    {KEY_RIGHT, 0x4D00}, {KEY_END, 0x4F00},   {KEY_DOWN, 0x5000},  {KEY_NPAGE, 0x5100},
    {KEY_IC, 0x5200},    {KEY_DC, 0x5300},
    {KEY_BACKSPACE, 0x0E08}, {KEY_ENTER, 0x1C0D}, {KEY_BTAB, 0x0F00},
    // The keypad's corners and centre with Num Lock off
    {KEY_A1, 0x4700}, {KEY_A3, 0x4900}, {KEY_B2, 0x4C00}, {KEY_C1, 0x4F00}, {KEY_C3, 0x5100},
    // With Shift the BIOS gives the plain key
    {KEY_SR, 0x4800}, {KEY_SF, 0x5000}, {KEY_SLEFT, 0x4B00}, {KEY_SRIGHT, 0x4D00},
    {KEY_SHOME, 0x4700}, {KEY_SEND, 0x4F00}, {KEY_SPREVIOUS, 0x4900}, {KEY_SNEXT, 0x5100},
    {KEY_SIC, 0x5200}, {KEY_SDC, 0x5300},
};

// Keys that a description names beyond the standard ones; curses numbers
// them itself, so they are found by name. 5 is Ctrl, 3 Alt, none Shift.
struct KeyNameRow {
  const char* name;
  uint16_t biosKey;
};

static constexpr KeyNameRow kNamedKeys[] = {
    {"kUP5", 0x8D00},  {"kDN5", 0x9100},  {"kLFT5", 0x7300}, {"kRIT5", 0x7400},
    {"kHOM5", 0x7700}, {"kEND5", 0x7500}, {"kPRV5", 0x8400}, {"kNXT5", 0x7600},
    {"kIC5", 0x9200},  {"kDC5", 0x9300},
    {"kUP3", 0x9800},  {"kDN3", 0xA000},  {"kLFT3", 0x9B00}, {"kRIT3", 0x9D00},
    {"kHOM3", 0x9700}, {"kEND3", 0x9F00}, {"kPRV3", 0x9900}, {"kNXT3", 0xA100},
    {"kIC3", 0xA200},  {"kDC3", 0xA300},
    {"kUP", 0x4800},   {"kDN", 0x5000},   {"kcbt2", 0x0F00},
};

static constexpr KeySequence kSequences[] = {
    // Function keys: xterm's SS3 form for F1-F4, the VT220 form, the Linux console's
    {"\033OP", 0x3B00},   {"\033OQ", 0x3C00},   {"\033OR", 0x3D00},   {"\033OS", 0x3E00},
    {"\033[11~", 0x3B00}, {"\033[12~", 0x3C00}, {"\033[13~", 0x3D00}, {"\033[14~", 0x3E00},
    {"\033[[A", 0x3B00},  {"\033[[B", 0x3C00},  {"\033[[C", 0x3D00},  {"\033[[D", 0x3E00},
    {"\033[[E", 0x3F00},  {"\033[15~", 0x3F00}, {"\033[17~", 0x4000}, {"\033[18~", 0x4100},
    {"\033[19~", 0x4200}, {"\033[20~", 0x4300}, {"\033[21~", 0x4400},
    // Cursor keys in both cursor modes
    {"\033[A", 0x4800}, {"\033[B", 0x5000}, {"\033[C", 0x4D00}, {"\033[D", 0x4B00},
    {"\033OA", 0x4800}, {"\033OB", 0x5000}, {"\033OC", 0x4D00}, {"\033OD", 0x4B00},
    // Home and End in their many forms; the editing keys
    {"\033[H", 0x4700},  {"\033OH", 0x4700}, {"\033[1~", 0x4700}, {"\033[7~", 0x4700},
    {"\033[F", 0x4F00},  {"\033OF", 0x4F00}, {"\033[4~", 0x4F00}, {"\033[8~", 0x4F00},
    {"\033[2~", 0x5200}, {"\033[3~", 0x5300}, {"\033[5~", 0x4900}, {"\033[6~", 0x5100},
    {"\033[Z", 0x0F00},
    // xterm-style modified keys (;2 Shift, ;5 Ctrl), for descriptions of
    // older terminals that a modern one stands in for
    {"\033[1;2A", 0x4800}, {"\033[1;2B", 0x5000}, {"\033[1;2C", 0x4D00}, {"\033[1;2D", 0x4B00},
    {"\033[1;5A", 0x8D00}, {"\033[1;5B", 0x9100}, {"\033[1;5C", 0x7400}, {"\033[1;5D", 0x7300},
    {"\033[1;5H", 0x7700}, {"\033[1;5F", 0x7500}, {"\033[5;5~", 0x8400}, {"\033[6;5~", 0x7600},
    {"\033[1;2P", 0x5400}, {"\033[1;2Q", 0x5500}, {"\033[1;2R", 0x5600}, {"\033[1;2S", 0x5700},
    // Alt-letters: Esc then the letter, either case
    {"\033q", 0x1000}, {"\033w", 0x1100}, {"\033e", 0x1200}, {"\033r", 0x1300},
    {"\033t", 0x1400}, {"\033y", 0x1500}, {"\033u", 0x1600}, {"\033i", 0x1700},
    {"\033o", 0x1800}, {"\033p", 0x1900}, {"\033a", 0x1E00}, {"\033s", 0x1F00},
    {"\033d", 0x2000}, {"\033f", 0x2100}, {"\033g", 0x2200}, {"\033h", 0x2300},
    {"\033j", 0x2400}, {"\033k", 0x2500}, {"\033l", 0x2600}, {"\033z", 0x2C00},
    {"\033x", 0x2D00}, {"\033c", 0x2E00}, {"\033v", 0x2F00}, {"\033b", 0x3000},
    {"\033n", 0x3100}, {"\033m", 0x3200},
    {"\033Q", 0x1000}, {"\033W", 0x1100}, {"\033E", 0x1200}, {"\033R", 0x1300},
    {"\033T", 0x1400}, {"\033Y", 0x1500}, {"\033U", 0x1600}, {"\033I", 0x1700},
    {"\033O", 0x1800}, {"\033P", 0x1900}, {"\033A", 0x1E00}, {"\033S", 0x1F00},
    {"\033D", 0x2000}, {"\033F", 0x2100}, {"\033G", 0x2200}, {"\033H", 0x2300},
    {"\033J", 0x2400}, {"\033K", 0x2500}, {"\033L", 0x2600}, {"\033Z", 0x2C00},
    {"\033X", 0x2D00}, {"\033C", 0x2E00}, {"\033V", 0x2F00}, {"\033B", 0x3000},
    {"\033N", 0x3100}, {"\033M", 0x3200},
    // Alt-digits
    {"\0331", 0x7800}, {"\0332", 0x7900}, {"\0333", 0x7A00}, {"\0334", 0x7B00},
    {"\0335", 0x7C00}, {"\0336", 0x7D00}, {"\0337", 0x7E00}, {"\0338", 0x7F00},
    {"\0339", 0x8000}, {"\0330", 0x8100},
};

const KeySequence* KeySequences(size_t* count) {
  *count = std::size(kSequences);
  return kSequences;
}

int RegisterKeySequences() {
  int registered = 0;
  for (size_t i = 0; i < std::size(kSequences); ++i) {
    // 0: unknown to curses. A key code: the description has it already.
    // -1: a prefix of a longer one or the other way round (Esc O).
    if (key_defined(kSequences[i].bytes) != 0) continue;
    if (define_key(kSequences[i].bytes, kFirstSequenceCode + static_cast<int>(i)) == OK) ++registered;
  }
  return registered;
}

bool DecodeKeyCode(int code, uint16_t* biosKey) {
  int row = code - kFirstSequenceCode;
  if (row >= 0 && row < static_cast<int>(std::size(kSequences))) {
    *biosKey = kSequences[row].biosKey;
    return true;
  }
  for (const KeyCodeRow& key : kKeyCodes) {
    if (key.code == code) {
      *biosKey = key.biosKey;
      return true;
    }
  }
  const char* name = code > KEY_MAX ? keyname(code) : nullptr;
  if (!name) return false;
  for (const KeyNameRow& key : kNamedKeys) {
    if (strcmp(key.name, name) == 0) {
      *biosKey = key.biosKey;
      return true;
    }
  }
  return false;
}

}  // namespace pc::host
