// Parallel ports and printers: the registers of LPT1 (378h), LPT2 (278h)
// and LPT3 (3BCh), the BIOS printer services (int 17h; printer 0 is LPT1)
// and the DOS printer device LPT1 (raw: bytes pass unchanged). Each port's
// output goes to the host printer sink named by the environment variable
// LPT1, LPT2 or LPT3: a file to append to, or "|command" to pipe into (see
// host/printer_sink.h). A port without a sink has no printer attached.
//
//   base+0  data latch (reads back what was written)
//   base+1  status: bit 7 not busy, bit 6 not acknowledge, bit 5 paper
//           out, bit 4 selected, bit 3 not error; bits 2-0 read 0
//   base+2  control (reads back what was written): bit 0 strobe, bit 2 not
//           initialise, bit 3 select in; 0Ch after reset
//
// The status register reads:
//   D8h  ready: a sink that takes bytes (or will open at the first one)
//   58h  busy: a pipe whose command has not made room yet
//   40h  no sink named: busy, off line, error
//   60h  the sink failed (cannot open, disk full, the command ended):
//        busy, off line, paper out, error, until ResetPrinters
// so a program that waits for bits 7 and 6 waits while it cannot print.
//
// Setting bit 0 of control (0 to 1; the strobe line, active low, falls)
// prints the data latch: one byte per set/clear pair, and one per ECh/EDh
// pair. A byte strobed while the printer is not ready is lost.
//
// int 17h returns the status with bits 6 and 3 turned round and bits 2-0
// cleared, plus bit 0 (time-out) when a character could not be printed:
// ready 90h, busy 10h, no sink 08h, failed 28h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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
constexpr uint8_t kLptControlNotInit = 0x04;
constexpr uint8_t kLptControlSelectIn = 0x08;

uint8_t LptIn(uint16_t port);
void LptOut(uint16_t port, uint8_t value);

// int 17h status bits (AH): bit 7 not busy, bit 6 acknowledge, bit 5 out
// of paper, bit 4 selected, bit 3 I/O error, bit 0 time-out. A ready
// printer answers 90h; anything else means it will not print now.
constexpr uint8_t kPrinterReady = 0x90;

// int 17h function 02h (printer 0 = LPT1): status.
uint8_t BiosPrinterStatus(uint8_t printer);
// int 17h function 00h: prints one character, returns the status after
// it. A slow pipe is waited for up to some seconds, then counts as failed.
uint8_t BiosPrintChar(uint8_t printer, uint8_t character);

// The DOS printer device LPT1 in raw mode: bytes pass unchanged. Returns
// the number of bytes taken (0 when no printer is attached or it failed).
// Like DOS, it waits for a printer that is busy (up to some seconds).
size_t DosPrinterWrite(const uint8_t* bytes, size_t count);
// The device's output status (IOCTL 4407h): true when it takes a byte now,
// so a program that must not wait writes only then.
bool DosPrinterReady();

// Why a printer cannot print, so a program can tell the user what to fix.
// The registers only say "not ready"; a program that would wait for ever
// behind a printer that is not there asks here.
enum class PrinterError : uint8_t {
  none,        // it takes bytes, or will open at the first one
  notSet,      // no sink named: the variable is unset or empty
  cannotOpen,  // the file could not be opened, the command not started
  stopped,     // it failed while in use (the command ended, disk full)
};

struct PrinterState {
  PrinterError reason = PrinterError::none;
  std::string name;      // "LPT2": the printer, and the variable naming its sink
  std::string sink;      // what the variable holds: a path, or "|command"
  std::string osReason;  // the host's words for cannotOpen and stopped
};

// The printer (0 = LPT1) as of now; opens nothing. A failure stays until
// OpenPrinter or ResetPrinters.
PrinterState PrinterStateOf(int printer);
// Opens the printer's sink now rather than at its first byte, so that a
// program can tell before it prints whether it can; a printer that failed
// earlier gets a new start first (its variable read again).
PrinterState OpenPrinter(int printer);
// The printer (0 = LPT1) whose registers start at base, or -1.
int PrinterAtPort(uint16_t base);

// Closes every sink (a command behind a pipe gets a moment to finish) and
// resets the registers.
void ResetPrinters();

}  // namespace pc
