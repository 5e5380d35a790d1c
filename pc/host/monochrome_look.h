// How a monochrome adapter (video mode 7) shows an attribute byte, the same
// for every host's display: the foreground and background bits together
// pick blank (00h, 08h, 80h, 88h), reverse (70h), underlined (foreground 1)
// or normal; bit 3 is intense, bit 7 blink.
#pragma once

#include <cstdint>

namespace pc::host {

struct MonochromeLook {
  bool blank;  // nothing shows, whatever the character
  bool reverse;
  bool underline;
  bool intense;
  bool blink;
};

MonochromeLook MonochromeLookOf(uint8_t attr);

}  // namespace pc::host
