// BIOS serial services (int 14h): function 00h, port initialisation, done
// the way the BIOS does it, through the UART's own registers.
#include "pc/bios_serial.h"

#include "pc/uart8250.h"

namespace pc {

// Divisor for each baud code of bits 7-5: 110, 150, 300, 600, 1200, 2400,
// 4800, 9600 baud (115200 / rate, as the BIOS's table has them).
constexpr uint16_t kBiosDivisors[8] = {1047, 768, 384, 192, 96, 48, 24, 12};
constexpr uint8_t kSettingsFormatMask = 0x1F;  // parity, stop bits, word length: as in LCR
constexpr uint16_t kStatusTimeOut = 0x8000;

uint16_t BiosSerialInit(uint8_t port, uint8_t lineSettings) {
  if (port > 1) return kStatusTimeOut;  // no UART behind COM3 and COM4
  uint16_t base = port == 0 ? kCom1Base : kCom2Base;
  uint16_t divisor = kBiosDivisors[lineSettings >> 5];
  uint8_t format = lineSettings & kSettingsFormatMask;
  UartOut(base + kUartLcr, kLcrDlab | format);
  UartOut(base + kUartData, static_cast<uint8_t>(divisor & 0xFF));
  UartOut(base + kUartIer, static_cast<uint8_t>(divisor >> 8));
  UartOut(base + kUartLcr, format);
  uint16_t status = static_cast<uint16_t>(UartIn(base + kUartLsr) << 8 | UartIn(base + kUartMsr));
  if (!SerialState(port + 1).open) status |= kStatusTimeOut;
  return status;
}

}  // namespace pc
