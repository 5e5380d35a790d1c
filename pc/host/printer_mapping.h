// What LPT1, LPT2 or LPT3 in the environment names as the printer of a
// port, the same on every host: a file to append to, "|command" to pipe
// into, or nothing. "|" alone names a printer that cannot work, not a
// missing one.
#pragma once

#include <string>

namespace pc::host {

struct PrinterMapping {
  bool isPipe = false;
  std::string target;   // file path or command; empty: no printer
  std::string failure;  // why it cannot work, empty when it may
};

// The mapping of sink 0..2 (LPT1..LPT3) as the environment gives it now.
PrinterMapping ReadPrinterMapping(int sink);

}  // namespace pc::host
