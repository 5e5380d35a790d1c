// Placeholder until the terminal backend lands.
#include "pc/host/display.h"

namespace pc::host {
// Always fails and writes *error unconditionally, so the caller must pass a string.
static bool TerminalOpen(std::string* error) {
  *error = "no terminal backend";
  return false;
}
static void TerminalClose() {}
static void TerminalPresent(const DisplayFrame&) {}
// Returns at once whatever its first argument, and leaves the key output unwritten.
static bool TerminalReadKey(unsigned, uint16_t*) { return false; }
static void TerminalBell() {}
const DisplayOps terminalDisplay = {"terminal", TerminalOpen, TerminalClose, TerminalPresent,
                                    TerminalReadKey, TerminalBell};
}  // namespace pc::host
