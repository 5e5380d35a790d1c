#include "kaltune/link/serial_driver.h"

#include "pc/clock.h"
#include "pc/pic8259.h"
#include "pc/ports.h"

namespace kaltune {

SerialDriverState serialDriver;

namespace {

const SerialPortEntry& EntryOf(int port) { return port == 1 ? kCom1Entry : kCom2Entry; }
int IndexOf(int port) { return port == 1 ? 0 : 1; }

uint16_t NextIndex(uint16_t index) { return static_cast<uint16_t>((index + 1) % kReceiveRingBytes); }

// Runs on IRQ 4 or 3 between two statements of the program. It does not
// ask which event interrupted (only the receive interrupt is enabled).
void ReceiveHandler() {
  pc::EnableInterrupts();
  SerialDriverState& s = serialDriver;
  uint8_t byte = pc::InPort(s.portBase + kRegData);
  uint16_t next = NextIndex(s.head);
  if (next == s.tail) {
    s.overrun = true;  // keep what waits; the byte is lost and the reader told
  } else {
    s.ring[s.head] = byte;
    s.head = next;
  }
  pc::InPort(s.portBase + kRegLineStatus);
  pc::OutPort(pc::kPicCommandPort, pc::kPicEndOfInterrupt);
}

uint8_t TickLowByte() { return static_cast<uint8_t>(pc::BiosTicks()); }

// Whether ReceiveByte would give a byte now.
bool ByteWaiting() {
  pc::DisableInterrupts();
  bool waiting = serialDriver.head != serialDriver.tail && !serialDriver.overrun;
  pc::EnableInterrupts();
  return waiting;
}

void MaskIrqOfBase(uint16_t base) {
  uint8_t bit = base == kCom1Entry.base ? kCom1Entry.maskBit : kCom2Entry.maskBit;
  pc::OutPort(pc::kPicMaskPort, static_cast<uint8_t>(pc::InPort(pc::kPicMaskPort) | bit));
}

// Polls the line status until one of the bits is set or ms have passed.
// The count is a backstop for a clock that only moves while the machine
// waits (a busy line keeps it from waiting).
bool WaitForLineStatus(uint8_t bits, unsigned ms) {
  constexpr int kPollLimit = 1000000;
  uint64_t deadline = pc::MachineMs() + ms;
  for (int polls = 0; polls < kPollLimit; ++polls) {
    if (pc::InPort(serialDriver.portBase + kRegLineStatus) & bits) return true;
    if (pc::MachineMs() >= deadline) return false;
  }
  return false;
}

}  // namespace

void InitSerial() {
  // The ring and the handler's port live in serialDriver; nothing is open.
  SerialDriverState fresh;
  serialDriver = fresh;
}

void OpenPort(int port, uint16_t divisor) {
  SerialDriverState& s = serialDriver;
  if (s.openPort != 0) MaskIrqOfBase(s.portBase);

  const SerialPortEntry& entry = EntryOf(port);
  int index = IndexOf(port);
  if (!s.vectorTaken[index]) {
    s.savedVector[index] = pc::GetIntVec(entry.vector);
    s.vectorTaken[index] = true;
  }
  pc::DisableInterrupts();
  s.portBase = entry.base;
  pc::SetIntVec(entry.vector, ReceiveHandler);
  pc::EnableInterrupts();

  pc::OutPort(s.portBase + kRegLineControl, kLineControlDlab8N1);
  pc::OutPort(s.portBase + kRegData, static_cast<uint8_t>(divisor & 0xFF));
  pc::OutPort(s.portBase + kRegIntEnable, static_cast<uint8_t>(divisor >> 8));
  pc::OutPort(s.portBase + kRegLineControl, kLineControl8N1);

  pc::InPort(s.portBase + kRegData);  // clear what is pending
  pc::InPort(s.portBase + kRegLineStatus);

  pc::OutPort(s.portBase + kRegIntEnable, kIntEnableReceived);
  pc::OutPort(s.portBase + kRegModemControl, kModemControlRtsOut2);

  uint8_t mask = pc::InPort(pc::kPicMaskPort);
  if (!s.unmasked[index]) {
    s.maskWasSet[index] = (mask & entry.maskBit) != 0;
    s.unmasked[index] = true;
  }
  pc::OutPort(pc::kPicMaskPort, static_cast<uint8_t>(mask & ~entry.maskBit));
  pc::OutPort(pc::kPicCommandPort, pc::kPicEndOfInterrupt);
  s.openPort = static_cast<uint16_t>(port == 1 ? 1 : 2);
}

int ReceiveByte() {
  SerialDriverState& s = serialDriver;
  pc::DisableInterrupts();
  bool empty = s.head == s.tail || s.overrun;
  pc::EnableInterrupts();
  if (empty) return kNoByte;
  uint8_t byte = s.ring[s.tail];
  s.tail = NextIndex(s.tail);
  return byte;
}

int ReceiveWithTimeout(int ticks) {
  uint8_t last = TickLowByte();
  int budget = ticks;
  int result = kNoByte;
  while (budget > 0 && result == kNoByte) {
    // With a byte already waiting the clock has nothing to add: the byte
    // is the answer, and reading the ticks could only delay it.
    if (!ByteWaiting()) {
      uint8_t now = TickLowByte();
      budget -= static_cast<uint8_t>(now - last);
      last = now;
    }
    result = ReceiveByte();
  }
  return result;
}

void FlushReceive() {
  SerialDriverState& s = serialDriver;
  pc::DisableInterrupts();
  s.tail = s.head;
  s.overrun = false;
  pc::EnableInterrupts();
}

void SendByte(uint8_t byte) {
  WaitForLineStatus(kStatusThrEmpty, kTransmitWaitMs);
  pc::OutPort(serialDriver.portBase + kRegData, byte);  // whether or not it emptied
}

void Resync() {
  uint16_t base = serialDriver.portBase;
  pc::Delay(kResyncPauseMs);
  pc::OutPort(base + kRegLineControl, kLineControlBreak8N1);
  SendByte(0);
  SendByte(0);
  // The break lasts while the two zeros are shifted out.
  WaitForLineStatus(kStatusTransmitterEmpty, kDrainWaitMs);
  pc::OutPort(base + kRegLineControl, kLineControl8N1);
  pc::Delay(kResyncPauseMs);
  FlushReceive();
}

void CloseSerial() {
  SerialDriverState& s = serialDriver;
  if (s.openPort != 0) pc::OutPort(s.portBase + kRegIntEnable, 0);
  const SerialPortEntry* entries[2] = {&kCom1Entry, &kCom2Entry};
  for (int i = 0; i < 2; ++i) {
    if (s.unmasked[i] && s.maskWasSet[i]) MaskIrqOfBase(entries[i]->base);
    if (s.vectorTaken[i]) pc::SetIntVec(entries[i]->vector, s.savedVector[i]);
    s.unmasked[i] = false;
    s.vectorTaken[i] = false;
  }
  s.openPort = 0;
}

}  // namespace kaltune
