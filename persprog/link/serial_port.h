// The polled serial driver through which persprog talks to the programming
// box: the 8250 registers of the port, read and written directly. Line
// speed and format are set elsewhere (BIOS serial init before a transfer);
// nothing here touches the line control, modem control or interrupt
// enable registers, and no interrupt is used.
#pragma once

#include <array>
#include <cstdint>

namespace persprog {

// One record per port index 0..3 (COM1..COM4): the base address and the
// offsets of the nine registers. COM3 and COM4 have no base.
struct PortRecord {
  uint16_t base;
  uint16_t data, interruptEnable, interruptId, lineControl, modemControl, lineStatus, modemStatus, scratch;
};
extern std::array<PortRecord, 4> PortTable;

// Fills PortTable (unit start).
void StartSerialUnit();

// The line status register in the high byte, 0 in the low byte.
uint16_t UartReadStatus(int port);
// The received byte (taking it out of the controller).
uint8_t UartReadByte(int port);
// Waits until the transmit holding register is empty, then writes the
// byte. A transmitter that stays full for kTransmitTimeoutMs gives up
// without writing and returns false, so a dead line is reported as a link
// failure instead of hanging the program.
constexpr unsigned kTransmitTimeoutMs = 1000;
bool UartWriteByte(int port, uint8_t byte);
// Line status bit 0: a byte is waiting.
bool UartDataReady(int port);

}  // namespace persprog
