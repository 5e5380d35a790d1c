// The serial ports Windows knows, from the registry's device map: one entry
// a port, named as it is opened (COM3), with the driver's device name.
#include "pc/host/serial_listing.h"

#include <windows.h>

#include <algorithm>

#include "pc/host/win32/text.h"

namespace pc::host {

std::vector<SerialPortInfo> FindSerialPorts(const std::string&, const std::string&) {
  std::vector<SerialPortInfo> ports;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) != ERROR_SUCCESS)
    return ports;
  for (DWORD i = 0;; ++i) {
    wchar_t name[256], value[256];
    DWORD nameLength = 256, valueBytes = sizeof value, type = 0;
    if (RegEnumValueW(key, i, name, &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(value), &valueBytes) !=
        ERROR_SUCCESS)
      break;
    if (type != REG_SZ) continue;
    SerialPortInfo port;
    port.name = NarrowText(std::wstring(value, wcsnlen(value, valueBytes / sizeof(wchar_t))));
    port.path = port.name;
    port.driver = NarrowText(std::wstring(name, nameLength));
    ports.push_back(port);
  }
  RegCloseKey(key);
  // COM2 before COM10.
  std::sort(ports.begin(), ports.end(), [](const SerialPortInfo& a, const SerialPortInfo& b) {
    return a.name.size() != b.name.size() ? a.name.size() < b.name.size() : a.name < b.name;
  });
  return ports;
}

}  // namespace pc::host
