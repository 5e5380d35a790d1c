// 8259 programmable interrupt controller (master only).
//
//   20h  command: 20h = non-specific end of interrupt
//   21h  interrupt mask register: bit n set masks IRQ n
//
// A device raises a request line with PicRaiseIrq; DeliverInterrupts (run by
// Service) calls the vector of the highest-priority request that is
// unmasked and not already in service, while the interrupt flag is set. The
// line stays in service until the handler sends EOI.
#pragma once

#include <cstdint>

namespace pc {

constexpr uint16_t kPicCommandPort = 0x20;
constexpr uint16_t kPicMaskPort = 0x21;
constexpr uint8_t kPicEndOfInterrupt = 0x20;

uint8_t PicIn(uint16_t port);
void PicOut(uint16_t port, uint8_t value);

// Sets or clears a request line (level-triggered, as the UART drives it).
void PicSetIrqLine(int irq, bool active);

// Calls handlers for pending requests; re-entry safe (a handler that
// touches the machine does not nest another delivery).
void DeliverInterrupts();

// Mask B8h as the BIOS leaves it (timer, keyboard, IRQ 2 and 6 open), no
// request, nothing in service.
void ResetPic();

}  // namespace pc
