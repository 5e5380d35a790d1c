/*
 * Drives the serial port by polling its registers, whose addresses come from PortTable. Each call
 * takes a port index, of which only the low two bits count. UartDataReady should say yes before
 * UartReadByte is called, since the read itself does not wait.
 */
#include "persprog/link/serial_port.h"

#include "pc/clock.h"
#include "pc/ports.h"
#include "pc/uart8250.h"

namespace persprog {

// Filled before main runs, so no start-up order can leave the driver
// talking to port 0.
static std::array<PortRecord, 4> InitialPortTable() {
  const uint16_t bases[4] = {pc::kCom1Base, pc::kCom2Base, 0, 0};
  std::array<PortRecord, 4> table{};
  for (int i = 0; i < 4; ++i) table[i] = PortRecord{bases[i], 0, 1, 2, 3, 4, 5, 6, 7};
  return table;
}

std::array<PortRecord, 4> PortTable = InitialPortTable();

void StartSerialUnit() { PortTable = InitialPortTable(); }

static uint16_t Register(int port, uint16_t offset) {
  return static_cast<uint16_t>(PortTable[port & 3].base + offset);
}

uint16_t UartReadStatus(int port) {
  return static_cast<uint16_t>(pc::InPort(Register(port, PortTable[port & 3].lineStatus)) << 8);
}

uint8_t UartReadByte(int port) { return pc::InPort(Register(port, PortTable[port & 3].data)); }

bool UartWriteByte(int port, uint8_t byte) {
  uint64_t deadline = pc::MachineMs() + kTransmitTimeoutMs;
  // Status is tested before the time, so a ready transmitter is used at once. The limit applies to
  // each byte, and success means handed to the controller, not yet sent.
  while ((UartReadStatus(port) >> 8 & pc::kLsrThrEmpty) == 0) {
    if (pc::MachineMs() >= deadline) return false;
  }
  pc::OutPort(Register(port, PortTable[port & 3].data), byte);
  return true;
}

bool UartDataReady(int port) { return (UartReadStatus(port) >> 8 & pc::kLsrDataReady) != 0; }

}  // namespace persprog
