#include "kaltune/print/printer_check.h"

#include <string>

#include "kaltune/config/config.h"
#include "kaltune/messages/messages.h"
#include "kaltune/print/print_spooler.h"
#include "kaltune/print/report.h"
#include "kaltune/screen/notice.h"

namespace kaltune {

namespace {

struct {
  bool reportSent = false;  // a report went to printer since the last word about it
  int printer = 0;
} check;

std::string Text(int message) { return std::string(MessageText(message)); }

// "LPT2=/var/spool/out.prn": the printer as the user maps it.
std::string Mapping(const pc::PrinterState& printer) { return printer.name + "=" + printer.sink; }

// Two notices in one box: which printer, then why; the second waits.
void TellProblem(int whichMessage, int whyMessage, const pc::PrinterState& printer) {
  Notice(Text(whichMessage) + Mapping(printer), 0);
  Notice(Text(whyMessage) + printer.osReason + ".", 1);
}

}  // namespace

bool TellLostReport() {
  pc::PrinterState lost;
  if (!SpoolerLostPrinter(&lost)) {
    // A command may also end after the last byte went into its pipe, where
    // the spooler no longer looks: that report is lost too (a command that
    // ends while its input is still open has not printed it).
    if (!check.reportSent) return false;
    lost = pc::PrinterStateOf(check.printer);
    if (lost.reason != pc::PrinterError::stopped) return false;
  }
  check.reportSent = false;
  TellProblem(kPrinterStoppedMessage, kPrinterStoppedWhyMessage, lost);
  return true;
}

bool PrinterCanPrint(uint16_t port) {
  TellLostReport();
  int which = PrinterOfPort(port);
  pc::PrinterState printer = pc::OpenPrinter(which);
  switch (printer.reason) {
    case pc::PrinterError::none:
      check.reportSent = true;
      check.printer = which;
      return true;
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
