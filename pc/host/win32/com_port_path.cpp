/*
 * Judges a port name by its spelling alone, without asking the system whether the port exists.
 */
#include "pc/host/win32/com_port_path.h"

#include <cctype>

namespace pc::host {

static bool IsComPortName(const std::string& name) {
  // Three letters and at least one digit, so COM alone is refused.
  if (name.size() < 4) return false;
  for (size_t i = 0; i < 3; ++i)
    if (toupper(static_cast<unsigned char>(name[i])) != "COM"[i]) return false;
  for (size_t i = 3; i < name.size(); ++i)
    if (!isdigit(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

std::string ComPortDevicePath(const std::string& name) {
  // com12 gives \\.\com12, its case kept; "COM3:" fails on the colon and stays unchanged.
  return IsComPortName(name) ? "\\\\.\\" + name : name;
}

}  // namespace pc::host
