// Placeholder until the printer ports land: no printer attached.
#include "pc/lpt.h"

namespace pc {
uint8_t LptIn(uint16_t) { return 0xFF; }
void LptOut(uint16_t, uint8_t) {}
uint8_t BiosPrinterStatus(uint8_t) { return 0x30; }
uint8_t BiosPrintChar(uint8_t, uint8_t) { return 0x30; }
size_t DosPrinterWrite(const uint8_t*, size_t) { return 0; }
void ResetPrinters() {}
}  // namespace pc
