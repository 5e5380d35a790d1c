// The print spooler: a report is produced in one go into the spooler's
// buffer and printed in the background, one byte a background pass, while
// the user goes on working.
//
// The printer is reached through a parallel port's registers (278h, 378h
// or 3BCh: a byte goes out only when the status register shows the printer
// not busy and no acknowledge in progress, then a strobe), or, with port
// 0, through the DOS printer device LPT1.
//
// Callers may rely on:
//   - SpoolText never waits for the printer and never drops text that fits
//     into kSpoolerCapacity unsent bytes, which holds the largest report
//     an image can give with room to spare. Text beyond it is dropped from
//     the first byte that does not fit to the next ResetSpooler (overflow).
//   - SpoolerStep sends at most one byte and never waits: a printer that is
//     not ready keeps its text, for ever if it never becomes ready. A
//     printer that is not there (its host mapping unset, or it cannot be
//     opened, or it has failed for good) loses the unsent text at once
//     instead, and SpoolerLostPrinter says which and why.
//   - SpoolerStatus is 2 (printing) from the first step that finds text to
//     the first step that finds none, 1 (idle) otherwise.
//   - SpoolText and ResetSpooler belong to the main task, SpoolerStep to the
//     background task; they never run at the same time (cooperative tasks).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pc/lpt.h"

namespace kaltune {

// The buffer of unsent text. The largest report (63 parameter sets, 255
// channels, every message and printer string at its longest) stays well
// below 1 MiB; the buffer grows as text comes, up to this limit.
constexpr size_t kSpoolerCapacity = 4u << 20;

enum SpoolerStatusValue : uint16_t { kSpoolerIdle = 1, kSpoolerPrinting = 2 };

// Printer ports of the configuration's printerPort 0..3; 0 = the DOS
// printer device.
constexpr uint16_t kPrinterPorts[4] = {0x278, 0x378, 0x3BC, 0};
uint16_t PrinterPortOf(uint8_t printerPort);
// The host printer (0 = LPT1) a port reaches; the DOS device is LPT1.
int PrinterOfPort(uint16_t port);

// Program start: the DOS printer device (raw; bytes pass unchanged).
void InitPrinterDevice();
// Program start: nothing to print, status idle.
void InitPrintSpooler();

// Sets the port, discards any unsent text, clears overflow.
void ResetSpooler(uint16_t port);
// Appends text; with overflow set (now or earlier) the rest is dropped.
void SpoolText(std::string_view text);
// One background step: notes whether text waits and sends one byte when
// the printer takes it.
void SpoolerStep();

// The unsent text, taken out of the spooler (nothing is printed): a report
// for a file instead of the printer.
std::string TakeSpooledText();

// True once after the spooler dropped a report because its printer was
// gone; *printer then says which printer and why.
bool SpoolerLostPrinter(pc::PrinterState* printer);

uint16_t SpoolerStatus();
bool SpoolerPrinting();  // status 2: what the status bar shows
size_t SpoolerUnsent();
bool SpoolerOverflow();

}  // namespace kaltune
