// Which host device each serial port of the machine is, and the listing of
// the host's serial ports, for the programs' command lines and setup
// screens.
//
// What callers may rely on:
//   - PortDevicePath(n) is the device COMn opens: the one set for this run
//     (SetPortDevice, ApplyPortArgument), else the environment variable
//     COMn, else /dev/ttyS0 for COM1 and /dev/ttyS1 for COM2. It never
//     touches the device.
//   - A mapping set here takes effect at the port's next open. A port that
//     is open on another device is closed at once and opens the new device
//     on its next access, so a mapping set before the program first uses
//     the port is all a program needs.
//   - ParsePortArgument takes what follows --port: COM1 or COM2 (any case)
//     names a port and changes no mapping; anything else is a device path
//     (a bare name such as ttyUSB0 means /dev/ttyUSB0). Applied, a device
//     path maps both COM1 and COM2 to it for this run, so whichever port
//     the program's settings choose goes to that device and the settings
//     themselves stay as they are. Nothing here checks that the device
//     exists: opening it says why it cannot be used, naming the path.
//   - SerialPortListing gives whole lines, one a port: the device, the COM
//     ports mapped to it, the stable /dev/serial/by-id/ name where there
//     is one and, for a USB adapter, driver, vendor:product, maker,
//     product and serial number; then a line for each COM port whose
//     device is not among them; a single line when there is no port.
//     Built-in UARTs without hardware behind them are left out. Only
//     printable ASCII is written: other bytes of what a device says about
//     itself appear as \xNN (a quote as \x22; a backslash as \x5C, but
//     on Windows, whose names are made of them). On Windows the ports are
//     the registry's, and COM3, com3 and \\.\COM3 name one port. It reads
//     sysfs and /dev under the roots given, so a test can give it a tree
//     of its own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pc {

constexpr int kSerialPortCount = 2;  // COM1, COM2

// The device COMn (n = 1 or 2) opens; empty for any other n.
std::string PortDevicePath(int port);

// Maps COMn to path for this run, over the environment. An empty path
// gives the port back to the environment's mapping.
void SetPortDevice(int port, const std::string& path);

struct PortArgument {
  int port = 0;        // 1 or 2 when a port was named, else 0
  std::string device;  // the device path given, else empty
};

// False, with *error saying why for the user, for an empty text or a COM
// port the machine does not have.
bool ParsePortArgument(std::string_view text, PortArgument* argument, std::string* error);

// A device path maps COM1 and COM2 to it; a named port changes nothing
// (the caller chooses that port).
void ApplyPortArgument(const PortArgument& argument);

// The --list-ports text. sysRoot is where sysfs is ("/sys"), devRoot where
// the device nodes are ("/dev").
std::vector<std::string> SerialPortListing(const std::string& sysRoot = "/sys", const std::string& devRoot = "/dev");

// Forgets every mapping set for this run (tests).
void ResetPortDevices();

}  // namespace pc
