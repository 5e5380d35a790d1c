// Screen copy to the first printer through the BIOS printer services.
#pragma once

namespace persprog {

constexpr int kPrintDone = 0;
constexpr int kPrinterNotReady = 1;

// Returns kPrinterNotReady (printing nothing) unless the printer status is
// exactly 0x90. Otherwise prints the 25 screen rows, 80 characters each
// (codes below 32 as blanks) with CR LF; the mark row is first overprinted
// on a band of 80 characters 176 ended by a lone CR. A printer that fails
// midway is not noticed.
int PrintScreen(int markRow);

}  // namespace persprog
