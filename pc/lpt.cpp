#include "pc/lpt.h"

#include "pc/host/printer_sink.h"
#include "pc/idle.h"

namespace pc {

// Register offsets from a port's base.
constexpr uint16_t kLptData = 0;
constexpr uint16_t kLptStatus = 1;
constexpr uint16_t kLptControl = 2;

// What the status register reads for each state of the host sink.
constexpr uint8_t kStatusReady = kLptStatusNotBusy | kLptStatusNotAck | kLptStatusSelected | kLptStatusNotError;  // D8h
constexpr uint8_t kStatusBusy = kLptStatusNotAck | kLptStatusSelected | kLptStatusNotError;                      // 58h
constexpr uint8_t kStatusNoPrinter = kLptStatusNotAck;                                                            // 40h
constexpr uint8_t kStatusFailed = kLptStatusNotAck | kLptStatusPaperOut;                                          // 60h
static_assert(kStatusReady == 0xD8 && kStatusBusy == 0x58 && kStatusNoPrinter == 0x40 && kStatusFailed == 0x60);

// Control after power-up, as the BIOS leaves it: not initialising, selected.
constexpr uint8_t kControlPowerUp = kLptControlNotInit | kLptControlSelectIn;  // 0Ch

// The BIOS turns the two active-low status lines round and adds its own
// time-out bit.
constexpr uint8_t kBiosStatusInverted = kLptStatusNotAck | kLptStatusNotError;
constexpr uint8_t kBiosStatusMask = 0xF8;
constexpr uint8_t kBiosTimeOut = 0x01;
static_assert(((kStatusReady ^ kBiosStatusInverted) & kBiosStatusMask) == kPrinterReady);

// How long the BIOS and DOS wait for a printer that is busy taking bytes
// (a pipe whose command reads slowly) before they give up on it.
constexpr unsigned kPrinterTimeOutMs = 10000;

constexpr int kPortCount = 3;
constexpr uint16_t kPortBases[kPortCount] = {kLpt1Base, kLpt2Base, kLpt3Base};

struct ParallelPort {
  uint8_t data;
  uint8_t control;
};

static struct {
  ParallelPort ports[kPortCount] = {{0, kControlPowerUp}, {0, kControlPowerUp}, {0, kControlPowerUp}};
} lpt;

// The port (0 = LPT1) whose registers include address, or -1.
static int PortAt(uint16_t address, uint16_t* offset) {
  for (int i = 0; i < kPortCount; ++i) {
    if (address >= kPortBases[i] && address <= kPortBases[i] + kLptControl) {
      *offset = static_cast<uint16_t>(address - kPortBases[i]);
      return i;
    }
  }
  return -1;
}

static uint8_t StatusRegister(int port) {
  switch (host::QueryPrinterSink(port)) {
    case host::PrinterSinkState::ready: return kStatusReady;
    case host::PrinterSinkState::full: return kStatusBusy;
    case host::PrinterSinkState::failed: return kStatusFailed;
    case host::PrinterSinkState::absent: break;
  }
  return kStatusNoPrinter;
}

static uint8_t BiosStatus(uint8_t status) { return (status ^ kBiosStatusInverted) & kBiosStatusMask; }

uint8_t LptIn(uint16_t address) {
  uint16_t offset = 0;
  int port = PortAt(address, &offset);
  if (port < 0) return 0xFF;
  if (offset == kLptData) return lpt.ports[port].data;
  if (offset == kLptStatus) return StatusRegister(port);
  return lpt.ports[port].control;
}

void LptOut(uint16_t address, uint8_t value) {
  uint16_t offset = 0;
  int port = PortAt(address, &offset);
  if (port < 0) return;
  ParallelPort& p = lpt.ports[port];
  if (offset == kLptData) {
    p.data = value;
  } else if (offset == kLptControl) {
    // Setting bit 0 pulls the strobe line low: the printer takes the data
    // latch then. A printer that is busy or missing loses the byte, as a
    // real one would; programs check the status first.
    bool strobeStarts = !(p.control & kLptControlStrobe) && (value & kLptControlStrobe);
    p.control = value;
    if (strobeStarts && host::WritePrinterSink(port, &p.data, 1, 0) > 0) KeepAwake();
  }
}

uint8_t BiosPrinterStatus(uint8_t printer) {
  if (printer >= kPortCount) return BiosStatus(kStatusNoPrinter);
  return BiosStatus(StatusRegister(printer));
}

uint8_t BiosPrintChar(uint8_t printer, uint8_t character) {
  if (printer >= kPortCount) return BiosStatus(kStatusNoPrinter) | kBiosTimeOut;
  lpt.ports[printer].data = character;
  size_t taken = host::WritePrinterSink(printer, &character, 1, kPrinterTimeOutMs);
  if (taken > 0) KeepAwake();
  uint8_t status = BiosStatus(StatusRegister(printer));
  return taken == 1 ? status : status | kBiosTimeOut;
}

size_t DosPrinterWrite(const uint8_t* bytes, size_t count) {
  if (count == 0) return 0;
  lpt.ports[0].data = bytes[count - 1];
  size_t taken = host::WritePrinterSink(0, bytes, count, kPrinterTimeOutMs);
  if (taken > 0) KeepAwake();
  return taken;
}

bool DosPrinterReady() { return StatusRegister(0) == kStatusReady; }

int PrinterAtPort(uint16_t base) {
  for (int i = 0; i < kPortCount; ++i)
    if (kPortBases[i] == base) return i;
  return -1;
}

static PrinterState StateOf(int printer, host::PrinterSinkState sinkState) {
  PrinterState state;
  if (printer < 0 || printer >= kPortCount) {
    state.reason = PrinterError::notSet;
    return state;
  }
  state.name = "LPT" + std::to_string(printer + 1);
  host::PrinterSinkInfo info = host::DescribePrinterSink(printer);
  state.sink = info.value;
  state.osReason = info.failure;
  switch (sinkState) {
    case host::PrinterSinkState::absent: state.reason = PrinterError::notSet; break;
    case host::PrinterSinkState::ready:
    case host::PrinterSinkState::full: state.reason = PrinterError::none; break;
    case host::PrinterSinkState::failed:
      // Failed before a byte went: it never opened. A file not opened yet
      // whose place is not writable names the reason the open will give.
      state.reason = info.opened ? PrinterError::stopped : PrinterError::cannotOpen;
      break;
  }
  return state;
}

PrinterState PrinterStateOf(int printer) { return StateOf(printer, host::QueryPrinterSink(printer)); }

PrinterState OpenPrinter(int printer) { return StateOf(printer, host::OpenPrinterSink(printer)); }

void ResetPrinters() {
  host::ClosePrinterSinks();
  for (ParallelPort& p : lpt.ports) p = {0, kControlPowerUp};
}

}  // namespace pc
