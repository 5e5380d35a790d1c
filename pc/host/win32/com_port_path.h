// The name Windows opens a serial port by.
#pragma once

#include <string>

namespace pc::host {

// COM followed by its number (any case) is the device \\.\COMn, which also
// reaches ports above COM9; any other name (\\.\COM3, a path) is opened as
// it stands.
std::string ComPortDevicePath(const std::string& name);

}  // namespace pc::host
