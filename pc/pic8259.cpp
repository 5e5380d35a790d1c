// 8259 master controller, reduced to what the programs use: the mask
// register, non-specific EOI and fixed priority (IRQ 0 highest).
#include "pc/pic8259.h"

#include "pc/interrupts.h"

namespace pc {

static struct {
  uint8_t mask = 0xB8;
  uint8_t requests = 0;   // request lines currently active
  uint8_t inService = 0;  // acknowledged, waiting for EOI
  bool delivering = false;
} pic;

uint8_t PicIn(uint16_t port) {
  if (port == kPicMaskPort) return pic.mask;
  return pic.requests;  // reading the command port gives the request register
}

void PicOut(uint16_t port, uint8_t value) {
  if (port == kPicMaskPort) {
    pic.mask = value;
    return;
  }
  if (value == kPicEndOfInterrupt) {
    // Non-specific EOI clears the highest-priority line in service.
    for (int irq = 0; irq < 8; ++irq) {
      uint8_t bit = static_cast<uint8_t>(1u << irq);
      if (pic.inService & bit) {
        pic.inService = static_cast<uint8_t>(pic.inService & ~bit);
        break;
      }
    }
  }
}

void PicSetIrqLine(int irq, bool active) {
  uint8_t bit = static_cast<uint8_t>(1u << (irq & 7));
  pic.requests = active ? static_cast<uint8_t>(pic.requests | bit)
                        : static_cast<uint8_t>(pic.requests & ~bit);
}

// The highest-priority request that is open and not blocked by a line in
// service of equal or higher priority; -1 when none.
static int NextIrq() {
  uint8_t ready = static_cast<uint8_t>(pic.requests & ~pic.mask);
  for (int irq = 0; irq < 8; ++irq) {
    uint8_t bit = static_cast<uint8_t>(1u << irq);
    if (pic.inService & bit) return -1;
    if (ready & bit) return irq;
  }
  return -1;
}

void DeliverInterrupts() {
  if (pic.delivering) return;
  pic.delivering = true;
  // Bounded so that a handler that never clears its device's request (and
  // never sends EOI) cannot hold the program here.
  for (int rounds = 0; rounds < 8192 && InterruptsEnabled(); ++rounds) {
    int irq = NextIrq();
    if (irq < 0) break;
    uint8_t bit = static_cast<uint8_t>(1u << irq);
    pic.inService = static_cast<uint8_t>(pic.inService | bit);
    InterruptHandler handler = GetIntVec(static_cast<uint8_t>(kIrqBaseVector + irq));
    if (handler) {
      handler();
    } else {
      pic.inService = static_cast<uint8_t>(pic.inService & ~bit);
      pic.requests = static_cast<uint8_t>(pic.requests & ~bit);
    }
    if (pic.inService & bit) break;  // no EOI yet: nothing more of lower priority
  }
  pic.delivering = false;
}

void ResetPic() {
  pic.mask = 0xB8;
  pic.requests = 0;
  pic.inService = 0;
  pic.delivering = false;
}

}  // namespace pc
