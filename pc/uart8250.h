// 8250/16450 UART of COM1 (base 3F8h) and COM2 (base 2F8h), after the
// National Semiconductor INS8250 data sheet, backed by a host serial device.
//
//   base+0  RBR receive buffer (read) / THR transmit holding (write);
//           DLL divisor latch low while LCR bit 7 (DLAB) is set
//   base+1  IER interrupt enable (bit 0 received data available);
//           DLM divisor latch high while DLAB is set
//   base+2  IIR interrupt identification (read)
//   base+3  LCR line control: bits 0-1 word length 5..8, bit 2 stop bits,
//           bits 3-5 parity, bit 6 set break, bit 7 DLAB
//   base+4  MCR modem control: bit 0 DTR, bit 1 RTS, bit 3 OUT2 (gates the
//           IRQ line on a PC)
//   base+5  LSR line status: bit 0 data ready, bit 1 overrun, bit 5 THR
//           empty, bit 6 transmitter empty
//   base+6  MSR modem status
//   base+7  scratch
//
// The host device named by the environment variable COM1 or COM2 (default
// /dev/ttyS0, /dev/ttyS1) is opened on first use of the port. Baud rate
// (115200 / divisor), word length, parity, stop bits and break follow the
// registers. Received bytes wait in a host-side queue and move into RBR one
// at a time; with IER bit 0 and MCR OUT2 set, a byte in RBR raises IRQ 4
// (COM1) or IRQ 3 (COM2).
#pragma once

#include <cstdint>
#include <string>

namespace pc {

constexpr uint16_t kCom1Base = 0x3F8;
constexpr uint16_t kCom2Base = 0x2F8;

enum UartRegister : uint16_t {
  kUartData = 0, kUartIer = 1, kUartIir = 2, kUartLcr = 3, kUartMcr = 4,
  kUartLsr = 5, kUartMsr = 6, kUartScratch = 7,
};

constexpr uint8_t kLsrDataReady = 0x01;
constexpr uint8_t kLsrOverrun = 0x02;
constexpr uint8_t kLsrThrEmpty = 0x20;
constexpr uint8_t kLsrTransmitterEmpty = 0x40;
constexpr uint8_t kLcrBreak = 0x40;
constexpr uint8_t kLcrDlab = 0x80;
constexpr uint8_t kIerReceivedData = 0x01;
constexpr uint8_t kMcrOut2 = 0x08;

uint8_t UartIn(uint16_t port);
void UartOut(uint16_t port, uint8_t value);

// Moves host input into the UARTs and raises their IRQ lines (Service).
void ServiceUarts();

// Waits up to ms for input on the open serial devices (idle waits).
void WaitForSerialInput(unsigned ms);

// State of a port's host device, so a program can tell the user why the
// port does not work. port 1 = COM1, 2 = COM2.
struct SerialPortState {
  bool open;
  std::string devicePath;
  std::string error;  // empty when open, else the path and the OS's reason
};
SerialPortState SerialState(int port);

// Closes the host devices and resets every register.
void ResetUarts();

}  // namespace pc
