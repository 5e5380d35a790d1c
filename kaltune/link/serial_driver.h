// kaltune's interrupt-driven serial driver: the PC's 8250 UART and the 8259
// programmed through their ports, received bytes stored by the receive
// handler into a 4096-byte ring, bytes sent by polling the transmitter.
//
//   ring      4096 bytes; head (next free byte) is written only by the
//             handler, tail (next byte to take) only by the reader; empty
//             when head = tail, so at most 4095 bytes wait at once
//   ports     1 = COM1 (3F8h, IRQ 4, vector 0Ch, mask bit 10h),
//             anything else COM2 (2F8h, IRQ 3, vector 0Bh, mask bit 08h)
//
// Callers may rely on:
//   - No wait is unbounded: ReceiveWithTimeout counts BIOS ticks, SendByte
//     waits at most kTransmitWaitMs for the holding register, Resync at
//     most kDrainWaitMs for the transmitter to empty.
//   - A full ring never overwrites a waiting byte: the handler drops the
//     new byte and marks the ring overrun, after which the reader gets
//     nothing (ReceiveByte answers 256) until FlushReceive. The link
//     protocol sees a lost byte and asks again, so no reply is ever
//     assembled from bytes with a hole in them.
//   - CloseSerial, at program exit, gives back every interrupt vector the
//     driver took and masks again every IRQ it unmasked.
#pragma once

#include <array>
#include <cstdint>

#include "pc/interrupts.h"

namespace kaltune {

constexpr int kReceiveRingBytes = 4096;
constexpr int kNoByte = 256;  // ReceiveByte and ReceiveWithTimeout: nothing came

// Divisor of the device transfers: 115200 / 16 = 7200 baud.
constexpr uint16_t kTransferDivisor = 16;

// What the BIOS tick counter meant for a dead device: all link waits.
constexpr int kLinkWaitTicks = 5;  // about 275 ms

// The holding register of a working UART empties within one character
// time (1.4 ms at 7200 baud); past this the byte is written anyway and the
// missing answer shows up as a link time-out.
constexpr unsigned kTransmitWaitMs = 20;
// Resync: the pause before the break and after it, and the longest wait
// for the two break characters to leave the transmitter.
constexpr unsigned kResyncPauseMs = 50;
constexpr unsigned kDrainWaitMs = 250;

// UART registers (offsets from the port base) and bits the driver uses.
enum UartOffset : uint16_t {
  kRegData = 0,        // receive buffer / transmit holding; divisor low with DLAB
  kRegIntEnable = 1,   // divisor high with DLAB
  kRegLineControl = 3,
  kRegModemControl = 4,
  kRegLineStatus = 5,
};
constexpr uint8_t kLineControlDlab8N1 = 0x83;
constexpr uint8_t kLineControl8N1 = 0x03;
constexpr uint8_t kLineControlBreak8N1 = 0x43;
constexpr uint8_t kIntEnableReceived = 0x01;
constexpr uint8_t kModemControlRtsOut2 = 0x0A;  // RTS and OUT2 on, DTR off
constexpr uint8_t kStatusThrEmpty = 0x20;
constexpr uint8_t kStatusTransmitterEmpty = 0x40;

struct SerialPortEntry {
  uint16_t base;
  uint8_t vector;
  uint8_t maskBit;
};
constexpr SerialPortEntry kCom1Entry{0x3F8, 0x0C, 0x10};
constexpr SerialPortEntry kCom2Entry{0x2F8, 0x0B, 0x08};

struct SerialDriverState {
  uint16_t portBase = 0;
  uint16_t openPort = 0;  // 0 none yet, 1 COM1, 2 COM2
  std::array<uint8_t, kReceiveRingBytes> ring{};
  uint16_t head = 0;
  uint16_t tail = 0;
  bool overrun = false;  // the handler found the ring full and dropped a byte

  // What CloseSerial gives back, per port (0 COM1, 1 COM2).
  bool vectorTaken[2] = {false, false};
  pc::InterruptHandler savedVector[2] = {nullptr, nullptr};
  bool maskWasSet[2] = {false, false};  // the IRQ was masked before we opened it
  bool unmasked[2] = {false, false};
};

extern SerialDriverState serialDriver;

// At program start: an empty ring, no port open.
void InitSerial();

// Programs the UART of port 1 (COM1) or any other (COM2) for divisor and
// 8-N-1 with the receive interrupt, installs the handler and unmasks the
// IRQ; the IRQ of a port opened before is masked first.
void OpenPort(int port, uint16_t divisor);

// The oldest waiting byte, or kNoByte.
int ReceiveByte();
// Waits up to ticks BIOS ticks for a byte; kNoByte when none came.
int ReceiveWithTimeout(int ticks);
// Forgets every waiting byte and an overrun.
void FlushReceive();
void SendByte(uint8_t byte);
// Break for two character times, then a pause and a flush: the device
// drops whatever frame it was taking in. (The link protocol clears its
// error when it resynchronises; see device_link.h.)
void Resync();

// At program exit: the receive interrupt off, the IRQs masked again as
// they were found, the vectors given back.
void CloseSerial();

}  // namespace kaltune
