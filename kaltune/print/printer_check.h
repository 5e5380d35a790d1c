// F8 before the report: whether the configured printer can print at all,
// and if not, a notice that says which printer and what to do about it.
//
// A printer whose host mapping is missing, or that cannot be opened, would
// keep a report spooled for ever; the spooler drops a report behind a
// printer that fails on the way. So the command opens the printer first
// and prints only when it can, and it tells about a report that an earlier
// failure cut short.
//
// Callers may rely on: PrintCommand spools nothing (and leaves a report
// that is still printing alone) when the printer cannot print; every
// notice waits for a key.
#pragma once

#include <cstdint>

#include "pc/lpt.h"

namespace kaltune {

// Notices about printers: around the printer's name and mapping.
constexpr int kNoPrinterMessage = 105;        // + name + 106 + name + 107
constexpr int kNoPrinterMappingMessage = 106;
constexpr int kNoPrinterEndMessage = 107;
constexpr int kPrinterNotOpenedMessage = 109; // + name=mapping, then 103 + reason
constexpr int kPrinterNotOpenedWhyMessage = 103;
constexpr int kPrinterStoppedMessage = 119;   // + name=mapping, then 118 + reason
constexpr int kPrinterStoppedWhyMessage = 118;

// True when the printer of the port can print now. Otherwise (and for a
// report cut short before) the user is told in a notice.
bool PrinterCanPrint(uint16_t port);

// Tells, in a notice, about a report the spooler dropped because its
// printer failed on the way; false (and nothing shown) when there is none.
bool TellLostReport();

// F8 after the channel is stored: the report, when its printer can print.
void PrintCommand();

}  // namespace kaltune
