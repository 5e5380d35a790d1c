// What LPT1, LPT2 or LPT3 in the environment names as the printer of a
// port, the same on every host: a file to append to, "|command" to pipe
// into, or nothing. "|" alone names a printer that cannot work, not a
// missing one. Each host's sink (printer_sink.cpp) keeps this part of its
// state in a PrinterSinkName and the rest (the open file or pipe) beside it.
#pragma once

#include <string>

#include "pc/host/printer_sink.h"

namespace pc::host {

struct PrinterSinkName {
  bool named = false;   // the environment was read since the sink was forgotten
  bool isPipe = false;
  std::string target;   // file path or command; empty: no printer
  bool failed = false;
  std::string failure;  // why it failed, in the host's words
  bool opened = false;  // it was open (took bytes) since it was named
};

// Reads the variable of sink 0..2 (LPT1..LPT3) into *name, unless it was
// read since the sink was last forgotten.
void NamePrinterSink(PrinterSinkName* name, int sink);

// True when no printer is named.
bool PrinterSinkAbsent(const PrinterSinkName& name);

// The variable's value as the user wrote it, and why the sink failed.
PrinterSinkInfo DescribePrinterSinkName(const PrinterSinkName& name);

}  // namespace pc::host
