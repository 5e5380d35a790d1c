/*
 * Hands each access to the device whose address range holds the port, and runs Service before a
 * read but after a write.
 */
#include "pc/ports.h"

#include "pc/lpt.h"
#include "pc/machine.h"
#include "pc/pic8259.h"
#include "pc/uart8250.h"
#include "pc/video.h"

namespace pc {

static bool InRange(uint16_t port, uint16_t base, uint16_t count) {
  return port >= base && port < base + count;
}

uint8_t InPort(uint16_t port) {
  Service();
  if (InRange(port, kPicCommandPort, 2)) return PicIn(port);
  if (InRange(port, kCom1Base, 8) || InRange(port, kCom2Base, 8)) return UartIn(port);
  if (InRange(port, kLpt1Base, 3) || InRange(port, kLpt2Base, 3) || InRange(port, kLpt3Base, 3))
    return LptIn(port);
  if (port == kCgaStatusPort) return VideoStatusIn();
  return 0xFF;
}

void OutPort(uint16_t port, uint8_t value) {
  if (InRange(port, kPicCommandPort, 2)) {
    PicOut(port, value);
  } else if (InRange(port, kCom1Base, 8) || InRange(port, kCom2Base, 8)) {
    UartOut(port, value);
  } else if (InRange(port, kLpt1Base, 3) || InRange(port, kLpt2Base, 3) || InRange(port, kLpt3Base, 3)) {
    LptOut(port, value);
  }
  // Comes last so that an interrupt this write unmasked, or let through with an EOI, can be
  // delivered before the caller goes on.
  Service();
}

}  // namespace pc
