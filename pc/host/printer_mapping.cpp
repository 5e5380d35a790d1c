/*
 * Reads a sink's environment variable once into its name record and splits a leading | off the
 * target; the other functions answer from that record without reading the environment again.
 */
#include "pc/host/printer_mapping.h"

#include <cstdlib>

namespace pc::host {

static const char* const kSinkVariables[kPrinterSinkCount] = {"LPT1", "LPT2", "LPT3"};

void NamePrinterSink(PrinterSinkName* name, int sink) {
  if (name->named || sink < 0 || sink >= kPrinterSinkCount) return;
  const char* value = getenv(kSinkVariables[sink]);
  std::string text = value ? value : "";
  name->isPipe = !text.empty() && text[0] == '|';
  name->target = name->isPipe ? text.substr(1) : text;
  name->failed = false;
  name->failure.clear();
  // A | followed only by blanks is a failed pipe; isPipe stays true, so PrinterSinkAbsent does not
  // report it as absent.
  if (name->isPipe && name->target.find_first_not_of(" \t") == std::string::npos) {
    name->failed = true;
    name->failure = "no command is given after the |";
  }
  name->named = true;
}

bool PrinterSinkAbsent(const PrinterSinkName& name) { return !name.isPipe && name.target.empty(); }

PrinterSinkInfo DescribePrinterSinkName(const PrinterSinkName& name) {
  return PrinterSinkInfo{name.isPipe ? "|" + name.target : name.target, name.failed ? name.failure : "", name.opened};
}

}  // namespace pc::host
