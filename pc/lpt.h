// Parallel ports and printers: the registers of LPT1 (378h), LPT2 (278h)
// and LPT3 (3BCh), the BIOS printer services (int 17h) and the DOS printer
// device LPT1. Each port's output goes to the host printer sink named by
// the environment variable LPT1, LPT2 or LPT3: a file to append to, or
// "|command" to pipe into. A port without a sink has no printer attached.
//
//   base+0  data
//   base+1  status: bit 7 not busy, bit 6 not acknowledge, bit 5 paper
//           out, bit 4 selected, bit 3 not error
//   base+2  control: bit 0 strobe, bit 2 not initialise, bit 3 select in
// A byte is printed on the falling edge of the strobe (bit 0 set, then
// cleared).
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc {

constexpr uint16_t kLpt1Base = 0x378;
constexpr uint16_t kLpt2Base = 0x278;
constexpr uint16_t kLpt3Base = 0x3BC;

constexpr uint8_t kLptStatusNotBusy = 0x80;
constexpr uint8_t kLptStatusNotAck = 0x40;
constexpr uint8_t kLptStatusPaperOut = 0x20;
constexpr uint8_t kLptStatusSelected = 0x10;
constexpr uint8_t kLptStatusNotError = 0x08;
constexpr uint8_t kLptControlStrobe = 0x01;

uint8_t LptIn(uint16_t port);
void LptOut(uint16_t port, uint8_t value);

// int 17h status bits (AH): bit 7 not busy, bit 6 acknowledge, bit 5 out
// of paper, bit 4 selected, bit 3 I/O error, bit 0 time-out. A ready
// printer answers 90h.
constexpr uint8_t kPrinterReady = 0x90;

// int 17h function 02h (printer 0 = LPT1): status.
uint8_t BiosPrinterStatus(uint8_t printer);
// int 17h function 00h: prints one character, returns the status.
uint8_t BiosPrintChar(uint8_t printer, uint8_t character);

// The DOS printer device LPT1 in raw mode: bytes pass unchanged. Returns
// the number of bytes taken (0 when no printer is attached).
size_t DosPrinterWrite(const uint8_t* bytes, size_t count);

// Closes every sink (flushing pipes) and resets the registers.
void ResetPrinters();

}  // namespace pc
