/*
 * Sorts an attribute byte by its colour bits alone, then adds intense and blink unless the cell is
 * blank.
 */
#include "pc/host/monochrome_look.h"

namespace pc::host {

constexpr uint8_t kLookBits = 0x77;  // foreground and background, without intense and blink
constexpr uint8_t kLookBlank = 0x00;
constexpr uint8_t kLookReverse = 0x70;
constexpr uint8_t kForeground = 0x07;
constexpr uint8_t kUnderlineForeground = 0x01;
constexpr uint8_t kIntense = 0x08;
constexpr uint8_t kBlink = 0x80;

MonochromeLook MonochromeLookOf(uint8_t attr) {
  uint8_t look = attr & kLookBits;
  // 88h masks to 00h, so its intense and blink bits are dropped; 78h masks to 70h and stays
  // reverse, with intense.
  if (look == kLookBlank) return MonochromeLook{true, false, false, false, false};
  bool reverse = look == kLookReverse;
  return MonochromeLook{false, reverse, !reverse && (attr & kForeground) == kUnderlineForeground,
                        (attr & kIntense) != 0, (attr & kBlink) != 0};
}

}  // namespace pc::host
