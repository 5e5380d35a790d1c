// BIOS serial services (int 14h).
#pragma once

#include <cstdint>

namespace pc {

// Line-settings byte of function 00h:
//   bits 7-5 baud: 000 110, 001 150, 010 300, 011 600, 100 1200,
//            101 2400, 110 4800, 111 9600
//   bits 4-3 parity: x0 none, 01 odd, 11 even
//   bit 2    stop bits: 0 one, 1 two
//   bits 1-0 word length: 10 seven, 11 eight
// port 0 = COM1, 1 = COM2. Returns AX: line status in the high byte, modem
// status in the low byte; bit 15 (time-out) when the port's host device
// cannot be opened.
uint16_t BiosSerialInit(uint8_t port, uint8_t lineSettings);

}  // namespace pc
