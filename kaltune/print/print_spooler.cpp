#include "kaltune/print/print_spooler.h"

#include <vector>

#include "pc/lpt.h"
#include "pc/ports.h"

namespace kaltune {

namespace {

// Parallel port registers from the base.
constexpr uint16_t kLptData = 0;
constexpr uint16_t kLptStatus = 1;
constexpr uint16_t kLptControl = 2;
constexpr uint8_t kStatusReadyBits = pc::kLptStatusNotBusy | pc::kLptStatusNotAck;  // both must be 1
// Control values around a byte: strobe line high, then low (bit 0 is the
// inverted strobe), with not-initialise and select-in held.
constexpr uint8_t kControlStrobeOff = 0xEC;
constexpr uint8_t kControlStrobeOn = 0xED;

// The unsent text is text[readIndex ..]; text.size() is the write index.
// When everything has gone the buffer starts again at 0.
struct {
  std::vector<uint8_t> text;
  size_t readIndex = 0;
  uint16_t port = 0;
  bool overflow = false;
  bool busy = false;
  uint16_t status = kSpoolerIdle;
  bool lost = false;              // a report was dropped behind a printer that is gone
  pc::PrinterState lostPrinter;   // which, and why
} spooler;

// Sends the next byte; false when the printer does not take it now.
bool SendByte(uint8_t byte) {
  // The device would wait for a busy printer, and the background pass
  // with it (the screen and the keys too): it is asked first, and a busy
  // printer keeps the byte as a port's does.
  if (spooler.port == 0) return pc::DosPrinterReady() && pc::DosPrinterWrite(&byte, 1) == 1;
  uint8_t status = pc::InPort(static_cast<uint16_t>(spooler.port + kLptStatus));
  if ((status & kStatusReadyBits) != kStatusReadyBits) return false;
  pc::OutPort(static_cast<uint16_t>(spooler.port + kLptData), byte);
  pc::OutPort(static_cast<uint16_t>(spooler.port + kLptControl), kControlStrobeOff);
  // A real printer wants the strobe held a microsecond; the pc layer's
  // port takes the byte at the edge, so no hold loop is needed.
  pc::OutPort(static_cast<uint16_t>(spooler.port + kLptControl), kControlStrobeOn);
  return true;
}

}  // namespace

// A printer that is not there, or has failed for good, would hold the text
// for ever: drop it, and keep why for the next report to tell.
void DropIfPrinterGone() {
  pc::PrinterState state = pc::PrinterStateOf(PrinterOfPort(spooler.port));
  if (state.reason == pc::PrinterError::none) return;
  spooler.text.clear();
  spooler.readIndex = 0;
  spooler.lost = true;
  spooler.lostPrinter = state;
}

uint16_t PrinterPortOf(uint8_t printerPort) { return kPrinterPorts[printerPort & 3]; }

int PrinterOfPort(uint16_t port) {
  // The DOS printer device LPT1 prints on the first printer.
  return port == 0 ? 0 : pc::PrinterAtPort(port);
}

void InitPrinterDevice() {
  // The pc layer's printer device is raw already: nothing to switch.
}

void InitPrintSpooler() {
  spooler.text.clear();
  spooler.readIndex = 0;
  spooler.port = 0;
  spooler.overflow = false;
  spooler.busy = false;
  spooler.status = kSpoolerIdle;
  spooler.lost = false;
  spooler.lostPrinter = {};
}

void ResetSpooler(uint16_t port) {
  spooler.port = port;
  spooler.text.clear();
  spooler.readIndex = 0;
  spooler.overflow = false;
}

void SpoolText(std::string_view text) {
  if (spooler.overflow) return;
  size_t room = kSpoolerCapacity - SpoolerUnsent();
  if (text.size() > room) {
    text = text.substr(0, room);
    spooler.overflow = true;
  }
  spooler.text.insert(spooler.text.end(), text.begin(), text.end());
}

void SpoolerStep() {
  bool busy = spooler.readIndex != spooler.text.size();
  if (busy != spooler.busy) {
    spooler.busy = busy;
    spooler.status = busy ? kSpoolerPrinting : kSpoolerIdle;
  }
  if (!busy) {
    if (!spooler.text.empty()) {  // all gone: start the buffer again
      spooler.text.clear();
      spooler.readIndex = 0;
    }
    return;
  }
  if (SendByte(spooler.text[spooler.readIndex])) {
    ++spooler.readIndex;
  } else {
    DropIfPrinterGone();
  }
}

bool SpoolerLostPrinter(pc::PrinterState* printer) {
  if (!spooler.lost) return false;
  *printer = spooler.lostPrinter;
  spooler.lost = false;
  return true;
}

std::string TakeSpooledText() {
  std::string text(spooler.text.begin() + static_cast<std::ptrdiff_t>(spooler.readIndex), spooler.text.end());
  spooler.text.clear();
  spooler.readIndex = 0;
  return text;
}

uint16_t SpoolerStatus() { return spooler.status; }
bool SpoolerPrinting() { return spooler.status == kSpoolerPrinting; }
size_t SpoolerUnsent() { return spooler.text.size() - spooler.readIndex; }
bool SpoolerOverflow() { return spooler.overflow; }

}  // namespace kaltune
