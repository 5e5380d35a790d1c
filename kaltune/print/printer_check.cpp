#include "kaltune/print/printer_check.h"

#include <string>

#include "kaltune/config/config.h"
#include "kaltune/messages/messages.h"
#include "kaltune/print/print_spooler.h"
#include "kaltune/print/report.h"
#include "kaltune/screen/notice.h"

namespace kaltune {

namespace {

std::string Text(int message) { return std::string(MessageText(message)); }

// "LPT2=/var/spool/out.prn": the printer as the user maps it.
std::string Mapping(const pc::PrinterState& printer) { return printer.name + "=" + printer.sink; }

// Two notices in one box: which printer, then why; the second waits.
void TellProblem(int whichMessage, int whyMessage, const pc::PrinterState& printer) {
  Notice(Text(whichMessage) + Mapping(printer), 0);
  Notice(Text(whyMessage) + printer.osReason + ".", 1);
}

}  // namespace

bool PrinterCanPrint(uint16_t port) {
  pc::PrinterState lost;
  if (SpoolerLostPrinter(&lost)) TellProblem(kPrinterStoppedMessage, kPrinterStoppedWhyMessage, lost);
  pc::PrinterState printer = pc::OpenPrinter(PrinterOfPort(port));
  switch (printer.reason) {
    case pc::PrinterError::none: return true;
    case pc::PrinterError::notSet:
      Notice(Text(kNoPrinterMessage) + printer.name + Text(kNoPrinterMappingMessage) + printer.name +
                 Text(kNoPrinterEndMessage),
             1);
      return false;
    case pc::PrinterError::cannotOpen:
    case pc::PrinterError::stopped: break;
  }
  TellProblem(kPrinterNotOpenedMessage, kPrinterNotOpenedWhyMessage, printer);
  return false;
}

void PrintCommand() {
  if (PrinterCanPrint(PrinterPortOf(ConfigByte(kCfgPrinterPort)))) PrintReport();
}

}  // namespace kaltune
