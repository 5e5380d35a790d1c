// 8250 UART model of COM1 and COM2 over host serial devices. Register and
// bit names follow the INS8250 data sheet; see uart8250.h for what the
// model does and does not do.
#include "pc/uart8250.h"


#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "pc/clock.h"
#include "pc/host/serial_device.h"
#include "pc/idle.h"
#include "pc/pic8259.h"
#include "pc/serial_ports.h"

namespace pc {

namespace {

constexpr int kPortCount = 2;

struct PortInfo {
  uint16_t base;
  int irq;
  const char* name;
};

static_assert(kPortCount == kSerialPortCount);
constexpr PortInfo kPortInfo[kPortCount] = {
    {kCom1Base, 4, "COM1"},
    {kCom2Base, 3, "COM2"},
};

// As a BIOS leaves the chip: 9600 baud, 8 data bits, no parity, 1 stop bit.
constexpr uint16_t kResetDivisor = 12;
constexpr uint8_t kResetLcr = 0x03;

// LSR reads in a row with the same answer (and no other register touched)
// from which on a read waits on the device.
constexpr unsigned kLsrReadsBeforeWait = 3;

// The host is asked for input while the queue is less than half full, so
// a peer that sends faster than the line takes is read now and then in a
// large piece, not once a byte.
constexpr size_t kReceiveRefillBelow = kReceiveQueueSize / 2;

struct Uart {
  // Registers.
  uint8_t rbr = 0;
  bool dataReady = false;
  uint8_t ier = 0;
  uint8_t lcr = kResetLcr;
  uint8_t mcr = 0;
  uint8_t scratch = 0;
  uint16_t divisor = kResetDivisor;
  uint8_t msrInputs = 0;  // modem inputs at the last MSR read, for the delta bits
  bool txWaiting = false; // THR holds a byte the host has not taken yet
  uint8_t txByte = 0;

  // Host bytes not yet moved into RBR.
  std::array<uint8_t, kReceiveQueueSize> queue{};
  size_t queueHead = 0;
  size_t queueCount = 0;

  // Host device.
  host::SerialDevice device;
  bool tried = false;                 // an open was attempted
  std::string path;                   // of the last attempt
  SerialError reason = SerialError::none;
  std::string error;
  int osError = 0;
  uint32_t askedBaud = 0;             // rateOff: what was asked and what the driver set
  uint32_t gotBaud = 0;
  unsigned dlabEpoch = 0;             // counts LCR writes that set DLAB
  unsigned triedEpoch = 0;            // dlabEpoch at the last attempt
  bool lineApplied = false;
  uint16_t appliedDivisor = 0;
  uint8_t appliedFormat = 0;
  bool mcrWritten = false;            // until then DTR/RTS stay as the host set them
  bool modemApplied = false;
  uint8_t appliedModem = 0;

  // LSR polling: LSR read again and again, nothing else touched, the same
  // answer each time, is a loop waiting for something.
  unsigned unchangedLsrReads = 0;
  uint8_t lastLsr = 0;

  // Line time the receiver has to spend, in microseconds: it grows with the
  // machine's clock (up to kReceiveBurstBytes characters) and each byte
  // moved into RBR spends one character time.
  uint64_t receiveCreditUs = 0;
  uint64_t receiveCreditAtMs = 0;
  bool receiveCreditStarted = false;
};

}  // namespace

// Service runs on every port access; asking the host each time would cost
// a system call per access. The UART's own registers always ask.
constexpr std::chrono::microseconds kServiceHostInterval{100};

static struct {
  std::array<Uart, kPortCount> ports;
  std::chrono::steady_clock::time_point lastServiceRead{};
} uarts = {};

static bool IsOpen(const Uart& u) { return u.device.fd >= 0; }

static std::string DevicePath(int index) { return PortDevicePath(index + 1); }

static host::SerialLine LineOf(uint16_t divisor, uint8_t format) {
  // A divisor of 0 divides by 65536 on the chip.
  uint32_t d = divisor ? divisor : 65536u;
  host::SerialLine line{};
  line.baud = (kUartClockDivisorBase + d / 2) / d;
  if (line.baud == 0) line.baud = 1;
  line.dataBits = static_cast<uint8_t>(5 + (format & kLcrWordLengthMask));
  if (!(format & kLcrParityEnable)) {
    line.parity = 'N';
  } else if (format & kLcrStickParity) {
    line.parity = (format & kLcrEvenParity) ? 'S' : 'M';
  } else {
    line.parity = (format & kLcrEvenParity) ? 'E' : 'O';
  }
  line.stopBits = (format & kLcrTwoStopBits) ? 2 : 1;
  return line;
}

static void UpdateIrq(const Uart& u, int index) {
  bool active = u.dataReady && (u.ier & kIerReceivedData) && (u.mcr & kMcrOut2);
  PicSetIrqLine(kPortInfo[index].irq, active);
}

// Line settings go to the host only while DLAB is clear: between the two
// halves of a divisor write the rate is meaningless.
// A device whose chip cannot make the rate would deliver garbage: it is
// closed, and says so, until the program sets the port up again.
static void RefuseRate(Uart& u, uint32_t asked, uint32_t got) {
  host::CloseSerialDevice(&u.device);
  u.txWaiting = false;
  u.reason = SerialError::rateOff;
  u.osError = 0;
  u.askedBaud = asked;
  u.gotBaud = got;
  char percent[16];
  snprintf(percent, sizeof percent, "%.1f", 100.0 * std::fabs(double(got) - double(asked)) / asked);
  u.error = "Serial device " + u.path + " cannot run at " + std::to_string(asked) + " baud: its driver set " +
            std::to_string(got) + " baud, " + percent +
            " % off (a link needs 2 % at most). Use an adapter whose chip makes this rate.";
  u.triedEpoch = u.dlabEpoch;
}

static void ApplyLine(Uart& u) {
  if (!IsOpen(u) || (u.lcr & kLcrDlab)) return;
  uint8_t format = u.lcr & kLcrFormatMask;
  if (u.lineApplied && u.appliedDivisor == u.divisor && u.appliedFormat == format) return;
  host::SerialLine line = LineOf(u.divisor, format);
  uint32_t got = 0;
  host::SerialLineResult result = host::SetSerialLine(&u.device, line, &got);
  // Also when the driver refused: asking again on every write would not help.
  u.lineApplied = true;
  u.appliedDivisor = u.divisor;
  u.appliedFormat = format;
  if (result == host::SerialLineResult::rateOff) RefuseRate(u, line.baud, got);
}

static void ApplyBreak(Uart& u) {
  if (IsOpen(u)) host::SetSerialBreak(&u.device, (u.lcr & kLcrBreak) != 0);
}

static void ApplyModem(Uart& u) {
  if (!IsOpen(u) || !u.mcrWritten) return;
  uint8_t lines = u.mcr & (kMcrDtr | kMcrRts);
  if (u.modemApplied && u.appliedModem == lines) return;
  host::SetSerialModemLines(&u.device, (lines & kMcrDtr) != 0, (lines & kMcrRts) != 0);
  u.modemApplied = true;
  u.appliedModem = lines;
}

// One device serves one port at a time (the open is exclusive): a port
// that maps to the device another port holds takes it over, and the other
// port tries again when it is set up anew.
static void TakeDeviceFromOtherPorts(const std::string& path, int index) {
  for (int other = 0; other < kPortCount; ++other) {
    Uart& o = uarts.ports[other];
    if (other == index || !IsOpen(o) || o.path != path) continue;
    host::CloseSerialDevice(&o.device);
    o.txWaiting = false;
    o.reason = SerialError::inUse;
    o.osError = 0;
    o.error = "Serial device " + path + " is in use by " + kPortInfo[index].name + " of this program.";
    o.triedEpoch = o.dlabEpoch;
  }
}

static bool Open(Uart& u, int index) {
  u.tried = true;
  u.triedEpoch = u.dlabEpoch;
  u.path = DevicePath(index);
  TakeDeviceFromOtherPorts(u.path, index);
  u.reason = host::OpenSerialDevice(&u.device, u.path, kPortInfo[index].name, &u.error, &u.osError);
  if (u.reason != SerialError::none) return false;
  u.lineApplied = false;
  u.modemApplied = false;
  u.txWaiting = false;
  ApplyLine(u);  // may refuse the device (a rate its chip cannot make)
  ApplyBreak(u);
  ApplyModem(u);
  return IsOpen(u);
}

// The other end went away: close, and say so until the program sets the
// port up again. Bytes that came before stay readable.
static void HandleHangup(Uart& u) {
  if (!u.device.hungUp) return;
  host::CloseSerialDevice(&u.device);
  u.txWaiting = false;
  u.reason = SerialError::hungUp;
  u.osError = 0;
  u.error = "Serial device " + u.path +
            " went away (the other end closed it or the adapter was unplugged); set the port up again to reopen it.";
  u.triedEpoch = u.dlabEpoch;
}

// One character on the line as LCR and the divisor have it: start bit,
// data, parity, stop bits.
static uint32_t CharacterUs(const Uart& u) {
  host::SerialLine line = LineOf(u.divisor, u.lcr & kLcrFormatMask);
  unsigned bits = 1u + line.dataBits + (line.parity == 'N' ? 0u : 1u) + line.stopBits;
  return static_cast<uint32_t>((bits * 1000000ull + line.baud - 1) / line.baud);
}

// True when the line has had time for one more character since the last;
// else the machine is told when it will have.
static bool TakeReceiveCredit(Uart& u) {
  uint64_t now = MachineMs();
  uint64_t character = CharacterUs(u);
  uint64_t most = character * kReceiveBurstBytes;
  if (!u.receiveCreditStarted) {
    u.receiveCreditStarted = true;
    u.receiveCreditUs = most;  // a line nobody listened to was quiet
  } else if (now > u.receiveCreditAtMs) {
    u.receiveCreditUs += (now - u.receiveCreditAtMs) * 1000;
  }
  u.receiveCreditAtMs = now;
  if (u.receiveCreditUs > most) u.receiveCreditUs = most;
  if (u.receiveCreditUs >= character) {
    u.receiveCreditUs -= character;
    return true;
  }
  WakeBy(now + (character - u.receiveCreditUs + 999) / 1000);
  return false;
}

static bool WantsInput(const Uart& u) { return u.queueCount < kReceiveRefillBelow; }

static void MoveIntoRbr(Uart& u) {
  if (u.dataReady || u.queueCount == 0) return;
  if (!TakeReceiveCredit(u)) return;
  u.rbr = u.queue[u.queueHead];
  u.queueHead = (u.queueHead + 1) % kReceiveQueueSize;
  --u.queueCount;
  u.dataReady = true;
}

static void FlushTransmit(Uart& u) {
  if (!u.txWaiting || !IsOpen(u)) return;
  if (host::WriteSerial(&u.device, u.txByte) != host::SerialWriteResult::full) u.txWaiting = false;
}

// Brings one port up to date with its host device, without waiting.
static void Pump(Uart& u, int index) {
  if (IsOpen(u)) {
    FlushTransmit(u);
    while (u.queueCount < kReceiveQueueSize && !u.device.hungUp) {
      size_t tail = (u.queueHead + u.queueCount) % kReceiveQueueSize;
      size_t room = kReceiveQueueSize - u.queueCount;
      if (room > kReceiveQueueSize - tail) room = kReceiveQueueSize - tail;
      size_t n = host::ReadSerial(&u.device, &u.queue[tail], room);
      u.queueCount += n;
      if (n < room) break;
    }
    HandleHangup(u);
  }
  MoveIntoRbr(u);
  UpdateIrq(u, index);
}

static uint8_t LineStatus(Uart& u) {
  uint8_t lsr = u.dataReady ? kLsrDataReady : 0;
  if (!u.txWaiting) {
    lsr |= kLsrThrEmpty;
    if (!IsOpen(u) || host::SerialOutputDrained(&u.device)) lsr |= kLsrTransmitterEmpty;
  }
  return lsr;
}

// The program is polling LSR with nothing happening: wait a moment on the
// device instead of spinning.
static void IdleWait(Uart& u) {
  bool event = false;
  if (IsOpen(u)) {
    host::SerialWait wait{&u.device, WantsInput(u), u.txWaiting};
    event = host::WaitSerialDevices(&wait, 1, kLsrIdleWaitMs);
  } else if (!ClockIsVirtual()) {
    host::SleepMs(kLsrIdleWaitMs);
  }
  if (!event) AdvanceClock(kLsrIdleWaitMs);
}

static uint8_t ReadLineStatus(Uart& u, int index) {
  Pump(u, index);
  uint8_t lsr = LineStatus(u);
  u.unchangedLsrReads = (u.unchangedLsrReads > 0 && lsr == u.lastLsr) ? u.unchangedLsrReads + 1 : 1;
  // Not on the first repeat: an interrupt handler's LSR read followed by a
  // send routine's THRE check is no loop, and must not cost a wait.
  if (!(lsr & kLsrDataReady) && u.unchangedLsrReads >= kLsrReadsBeforeWait) {
    IdleWait(u);
    Pump(u, index);
    lsr = LineStatus(u);
  }
  u.lastLsr = lsr;
  return lsr;
}

static uint8_t ReadModemStatus(Uart& u) {
  uint8_t inputs = IsOpen(u) ? host::SerialModemInputs(&u.device) : 0;
  uint8_t changed = inputs ^ u.msrInputs;
  uint8_t delta = static_cast<uint8_t>(((changed & (kMsrCts | kMsrDsr)) >> 4) | ((changed & kMsrDcd) >> 4));
  if ((u.msrInputs & kMsrRi) && !(inputs & kMsrRi)) delta |= 0x04;  // trailing edge of ring
  u.msrInputs = inputs;
  return static_cast<uint8_t>(inputs | (delta & kMsrDeltaMask));
}

static uint8_t ReadReceiveBuffer(Uart& u, int index) {
  uint8_t value = u.rbr;
  if (u.dataReady) {
    KeepAwake();  // the program is taking a reply: more may follow at once
    u.dataReady = false;
    MoveIntoRbr(u);
    UpdateIrq(u, index);
  }
  return value;
}

static void SendByte(Uart& u, uint8_t value) {
  if (!IsOpen(u)) return;  // nothing attached: the byte goes nowhere
  KeepAwake();
  FlushTransmit(u);
  if (u.txWaiting) {
    u.txByte = value;  // the holding register is overwritten, as on the chip
    return;
  }
  host::SerialWriteResult result = host::WriteSerial(&u.device, value);
  if (result == host::SerialWriteResult::full) {
    u.txWaiting = true;
    u.txByte = value;
  }
  HandleHangup(u);
}

// A new divisor is where a driver or the BIOS sets the port up, so it is
// the point to try a device again that could not be opened before.
static void DivisorWritten(Uart& u, int index) {
  if (!IsOpen(u) && u.tried && u.triedEpoch != u.dlabEpoch) Open(u, index);
}

static int PortIndex(uint16_t port) {
  for (int i = 0; i < kPortCount; ++i)
    if (port >= kPortInfo[i].base && port < kPortInfo[i].base + 8) return i;
  return -1;
}

static void FirstAccess(Uart& u, int index) {
  if (!u.tried) Open(u, index);
}

uint8_t UartIn(uint16_t port) {
  int index = PortIndex(port);
  if (index < 0) return 0xFF;
  Uart& u = uarts.ports[index];
  FirstAccess(u, index);
  uint16_t reg = port - kPortInfo[index].base;
  if (reg == kUartLsr) return ReadLineStatus(u, index);
  u.unchangedLsrReads = 0;
  bool dlab = (u.lcr & kLcrDlab) != 0;
  switch (reg) {
    case kUartData:
      return dlab ? static_cast<uint8_t>(u.divisor & 0xFF) : ReadReceiveBuffer(u, index);
    case kUartIer:
      return dlab ? static_cast<uint8_t>(u.divisor >> 8) : u.ier;
    case kUartIir:
      return (u.dataReady && (u.ier & kIerReceivedData)) ? kIirReceivedData : kIirNonePending;
    case kUartLcr:
      return u.lcr;
    case kUartMcr:
      return u.mcr;
    case kUartMsr:
      return ReadModemStatus(u);
    default:
      return u.scratch;
  }
}

void UartOut(uint16_t port, uint8_t value) {
  int index = PortIndex(port);
  if (index < 0) return;
  Uart& u = uarts.ports[index];
  uint16_t reg = port - kPortInfo[index].base;
  // Counted before a first-access open, so that open covers this set-up.
  if (reg == kUartLcr && (value & kLcrDlab) && !(u.lcr & kLcrDlab)) ++u.dlabEpoch;
  FirstAccess(u, index);
  u.unchangedLsrReads = 0;
  bool dlab = (u.lcr & kLcrDlab) != 0;
  switch (reg) {
    case kUartData:
      if (dlab) {
        u.divisor = static_cast<uint16_t>((u.divisor & 0xFF00) | value);
        DivisorWritten(u, index);
      } else {
        SendByte(u, value);
      }
      break;
    case kUartIer:
      if (dlab) {
        u.divisor = static_cast<uint16_t>((u.divisor & 0x00FF) | (value << 8));
        DivisorWritten(u, index);
      } else {
        u.ier = value & 0x0F;
        UpdateIrq(u, index);
      }
      break;
    case kUartLcr:
      u.lcr = value;
      ApplyBreak(u);
      ApplyLine(u);
      break;
    case kUartMcr:
      u.mcr = value & 0x1F;
      u.mcrWritten = true;
      ApplyModem(u);
      UpdateIrq(u, index);
      break;
    case kUartScratch:
      u.scratch = value;
      break;
    default:  // IIR, LSR and MSR are read-only here
      break;
  }
}

void ServiceUarts() {
  auto now = std::chrono::steady_clock::now();
  bool askHost = now - uarts.lastServiceRead >= kServiceHostInterval;
  if (askHost) uarts.lastServiceRead = now;
  for (int i = 0; i < kPortCount; ++i) {
    Uart& u = uarts.ports[i];
    if (askHost && IsOpen(u)) {
      Pump(u, i);
    } else if (u.queueCount > 0) {
      MoveIntoRbr(u);
      UpdateIrq(u, i);
    }
  }
}

void WaitForSerialInput(unsigned ms) {
  host::SerialWait waits[kPortCount];
  int count = 0;
  for (Uart& u : uarts.ports) {
    if (!IsOpen(u)) continue;
    host::SerialWait wait{&u.device, WantsInput(u), u.txWaiting};
    if (wait.input || wait.output) waits[count++] = wait;
  }
  if (count == 0) {
    if (!ClockIsVirtual()) host::SleepMs(ms);
    return;
  }
  host::WaitSerialDevices(waits, count, ms);
  for (int i = 0; i < kPortCount; ++i)
    if (IsOpen(uarts.ports[i])) Pump(uarts.ports[i], i);
}

static host::SerialWait WaitFor(Uart& u) {
  return host::SerialWait{&u.device, WantsInput(u), u.txWaiting};
}

void AddSerialWaits(host::WaitSet* set) {
  for (Uart& u : uarts.ports)
    if (IsOpen(u)) host::AddSerialDeviceWait(set, WaitFor(u));
}

void FinishSerialWaits(const host::WaitSet& set) {
  for (Uart& u : uarts.ports)
    if (IsOpen(u)) host::FinishSerialDeviceWait(&u.device, set);
  for (int i = 0; i < kPortCount; ++i)
    if (IsOpen(uarts.ports[i])) Pump(uarts.ports[i], i);
}

void ReopenSerialPortIfMoved(int port) {
  if (port < 1 || port > kPortCount) return;
  Uart& u = uarts.ports[port - 1];
  if (!u.tried || u.path == DevicePath(port - 1)) return;
  host::CloseSerialDevice(&u.device);
  u.txWaiting = false;
  u.tried = false;  // the next access opens the device it maps to now
  u.reason = SerialError::none;
  u.error.clear();
  u.osError = 0;
}

SerialPortState SerialState(int port) {
  if (port < 1 || port > kPortCount) {
    return SerialPortState{false, "", "COM" + std::to_string(port) + " does not exist.", SerialError::failed, 0};
  }
  const Uart& u = uarts.ports[port - 1];
  if (IsOpen(u)) return SerialPortState{true, u.path, "", SerialError::none, 0};
  if (!u.tried) {
    std::string path = DevicePath(port - 1);
    return SerialPortState{false, path, std::string(kPortInfo[port - 1].name) + " (" + path + ") has not been used yet.",
                           SerialError::none, 0};
  }
  SerialPortState state{false, u.path, u.error, u.reason, u.osError};
  if (u.reason == SerialError::noPermission) state.group = host::SerialDeviceGroup(u.path);
  if (u.reason == SerialError::rateOff) {
    state.askedBaud = u.askedBaud;
    state.gotBaud = u.gotBaud;
  }
  return state;
}

std::string SerialErrorReason(int osError) { return host::SerialErrorReason(osError); }

void ResetUarts() {
  for (int i = 0; i < kPortCount; ++i) {
    host::CloseSerialDevice(&uarts.ports[i].device);
    uarts.ports[i] = Uart{};
    PicSetIrqLine(kPortInfo[i].irq, false);
  }
  host::CloseSerialTrace();
}

}  // namespace pc
