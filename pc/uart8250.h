// 8250/16450 UART of COM1 (base 3F8h) and COM2 (base 2F8h), after the
// National Semiconductor INS8250 data sheet, backed by a host serial device.
//
//   base+0  RBR receive buffer (read) / THR transmit holding (write);
//           DLL divisor latch low while LCR bit 7 (DLAB) is set
//   base+1  IER interrupt enable (bit 0 received data available);
//           DLM divisor latch high while DLAB is set
//   base+2  IIR interrupt identification (read): 04h received data
//           available, 01h nothing pending
//   base+3  LCR line control: bits 0-1 word length 5..8, bit 2 stop bits,
//           bits 3-5 parity, bit 6 set break, bit 7 DLAB
//   base+4  MCR modem control: bit 0 DTR, bit 1 RTS, bit 3 OUT2 (gates the
//           IRQ line on a PC)
//   base+5  LSR line status: bit 0 data ready, bit 1 overrun, bit 5 THR
//           empty, bit 6 transmitter empty
//   base+6  MSR modem status (CTS, DSR, RI, DCD in bits 4-7 and their
//           changes since the last read in bits 0-3, where the host has them)
//   base+7  scratch
//
// The host device the port maps to (serial_ports.h: the run's --port, else
// the environment variable COM1 or COM2, else /dev/ttyS0, /dev/ttyS1) is
// opened on the first access to the port's registers. A failed open is remembered (SerialState) and tried again only
// when the program programs the divisor anew (as BIOS serial init and a
// driver's port set-up do), not on every access. Baud rate
// (115200 / divisor), word length, parity and stop bits go to the host when
// LCR is written with DLAB clear and they changed; break follows LCR bit 6
// at once; DTR and RTS follow MCR once the program has written it.
//
// Transmit: a THR write goes to the host at once. When the host cannot take
// it, the byte waits and THRE and TEMT read clear until it has gone, so a
// transmitter that never empties is visible. TEMT also stays clear while
// the host still holds written bytes. A second THR write while a byte waits
// replaces it, as on the chip.
//
// Receive: host bytes wait in a host-side queue (kReceiveQueueSize bytes;
// when it is full the host is simply not read, so nothing is dropped) and
// move into RBR one at a time, the next one as soon as the program has read
// RBR and the line has had a character time for it on the machine's clock
// (after a quiet line up to kReceiveBurstBytes at once), so a peer faster
// than any line costs what a line at the programmed rate costs. Overrun is never reported. With IER bit 0 and MCR OUT2 set, a byte in
// RBR holds IRQ 4 (COM1) or IRQ 3 (COM2) active.
//
// Polling: from the third LSR read in a row that finds no data, gives the
// same answer and has no other register of the port touched in between, a
// read waits up to kLsrIdleWaitMs on the host device before answering and
// returns as soon as a byte arrives or a waiting byte goes out, so a status
// loop costs no host core and adds no latency. A virtual clock moves on by
// a wait that ran out. ServiceUarts asks the host at most every 100 us; the
// UART's own register reads always ask.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pc::host {
struct WaitSet;
}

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

constexpr uint8_t kLcrWordLengthMask = 0x03;  // 00 5 bits .. 11 8 bits
constexpr uint8_t kLcrTwoStopBits = 0x04;
constexpr uint8_t kLcrParityEnable = 0x08;
constexpr uint8_t kLcrEvenParity = 0x10;
constexpr uint8_t kLcrStickParity = 0x20;     // with enable: odd -> mark, even -> space
constexpr uint8_t kLcrBreak = 0x40;
constexpr uint8_t kLcrDlab = 0x80;
constexpr uint8_t kLcrFormatMask = 0x3F;      // everything but break and DLAB

constexpr uint8_t kIerReceivedData = 0x01;

constexpr uint8_t kIirNonePending = 0x01;
constexpr uint8_t kIirReceivedData = 0x04;

constexpr uint8_t kMcrDtr = 0x01;
constexpr uint8_t kMcrRts = 0x02;
constexpr uint8_t kMcrOut2 = 0x08;

constexpr uint8_t kMsrDeltaMask = 0x0F;
constexpr uint8_t kMsrCts = 0x10;
constexpr uint8_t kMsrDsr = 0x20;
constexpr uint8_t kMsrRi = 0x40;
constexpr uint8_t kMsrDcd = 0x80;

constexpr uint32_t kUartClockDivisorBase = 115200;  // 1.8432 MHz / 16

constexpr unsigned kLsrIdleWaitMs = 1;
constexpr size_t kReceiveQueueSize = 16384;
// Received bytes reach RBR no faster than the programmed rate, as on the
// chip, but a line that was quiet may deliver this many at once: a USB
// adapter hands over in one piece what took its wire time before, and a
// whole transfer of either program (kaltune's 2048-byte read) fits.
constexpr uint32_t kReceiveBurstBytes = 4096;

uint8_t UartIn(uint16_t port);
void UartOut(uint16_t port, uint8_t value);

// Moves host input into the UARTs and raises their IRQ lines (Service).
void ServiceUarts();

// Waits up to ms for input on the open serial devices (idle waits),
// returning as soon as a byte arrives or a waiting byte can go out. A byte
// already in RBR does not end the wait. With no device open it sleeps ms on
// the real clock and returns at once on a virtual one (the caller moves it).
void WaitForSerialInput(unsigned ms);

// The machine's idle sleep waits on the serial devices too: AddSerialWaits
// adds them to its set (input while the receive queue has room, output
// while a byte waits to go); FinishSerialWaits takes what the wait found
// for them and moves what came into the UARTs.
void AddSerialWaits(host::WaitSet* set);
void FinishSerialWaits(const host::WaitSet& set);

// Why a port's host device is not in use.
enum class SerialError : uint8_t {
  none,          // open, or not tried yet
  notFound,      // no such device
  noPermission,  // the user may not open it
  inUse,         // another program holds it
  notSerial,     // the path is not a serial device
  hungUp,        // it went away while open (adapter pulled, peer closed)
  rateOff,       // its driver cannot make the baud rate asked (more than 2 % off)
  failed,        // any other reason
};

// State of a port's host device, so a program can tell the user why the
// port does not work. port 1 = COM1, 2 = COM2.
struct SerialPortState {
  bool open;
  std::string devicePath;
  std::string error;  // empty when open, else the path and the OS's reason
  SerialError reason = SerialError::none;
  int osError = 0;    // errno of the failure
  std::string group = "";  // noPermission: the group that owns the device
  uint32_t askedBaud = 0;  // rateOff: the rate the program set up
  uint32_t gotBaud = 0;    // rateOff: the rate the driver set instead
};
SerialPortState SerialState(int port);
// The host's words for a SerialPortState's osError (errno on Linux, a
// system error code on Windows).
std::string SerialErrorReason(int osError);

// A port whose device was mapped anew (serial_ports.h) closes the old one;
// its next access opens the new one.
void ReopenSerialPortIfMoved(int port);

// Closes the host devices and resets every register.
void ResetUarts();

}  // namespace pc
