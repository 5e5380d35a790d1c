/*
 * Sends the characters of the text page to the printer through the BIOS, row by row, after one
 * status check ahead of the first byte.
 */
#include "persprog/screenkit/print_screen.h"

#include <cstdint>

#include "pc/lpt.h"
#include "pc/video.h"

namespace persprog {

static constexpr uint8_t kPrinter = 0;       // LPT1
static constexpr uint8_t kBandChar = 176;    // light shade
static constexpr uint8_t kCr = 13;
static constexpr uint8_t kLf = 10;

int PrintScreen(int markRow) {
  if (pc::BiosPrinterStatus(kPrinter) != pc::kPrinterReady) return kPrinterNotReady;
  const uint8_t* page = pc::VideoMemory();
  for (int row = 1; row <= pc::kScreenRows; ++row) {
    // The band ends in a carriage return without line feed, so the row's text prints over it. A
    // markRow off the screen gives no band.
    if (row == markRow) {
      for (int col = 0; col < pc::kScreenCols; ++col) pc::BiosPrintChar(kPrinter, kBandChar);
      pc::BiosPrintChar(kPrinter, kCr);
    }
    for (int col = 0; col < pc::kScreenCols; ++col) {
      uint8_t c = page[(row - 1) * pc::kRowBytes + col * 2];
      // Codes below 32 would act as printer controls.
      pc::BiosPrintChar(kPrinter, c < 32 ? ' ' : c);
    }
    pc::BiosPrintChar(kPrinter, kCr);
    pc::BiosPrintChar(kPrinter, kLf);
  }
  return kPrintDone;
}

}  // namespace persprog
