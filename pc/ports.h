// Port I/O (IN and OUT instructions). Every access also runs Service, so a
// loop that polls a status register sees interrupts and host input.
//
//   20h-21h    8259 interrupt controller (command, mask)       pic8259.h
//   278h-27Ah  parallel port LPT2 (data, status, control)      lpt.h
//   2F8h-2FFh  8250 UART of COM2                                uart8250.h
//   378h-37Ah  parallel port LPT1                               lpt.h
//   3BCh-3BEh  parallel port LPT3                               lpt.h
//   3DAh       colour adapter status                            video.h
//   3F8h-3FFh  8250 UART of COM1                                uart8250.h
// Reads of any other port give FFh, writes are ignored.
#pragma once

#include <cstdint>

namespace pc {

uint8_t InPort(uint16_t port);
void OutPort(uint16_t port, uint8_t value);

}  // namespace pc
