#include "pc/host/printer_mapping.h"

#include <cstdlib>

#include "pc/host/printer_sink.h"

namespace pc::host {

static const char* const kSinkVariables[kPrinterSinkCount] = {"LPT1", "LPT2", "LPT3"};

PrinterMapping ReadPrinterMapping(int sink) {
  PrinterMapping mapping;
  if (sink < 0 || sink >= kPrinterSinkCount) return mapping;
  const char* value = getenv(kSinkVariables[sink]);
  std::string text = value ? value : "";
  mapping.isPipe = !text.empty() && text[0] == '|';
  mapping.target = mapping.isPipe ? text.substr(1) : text;
  if (mapping.isPipe && mapping.target.find_first_not_of(" \t") == std::string::npos)
    mapping.failure = "no command is given after the |";
  return mapping;
}

}  // namespace pc::host
