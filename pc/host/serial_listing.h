// The host's serial ports as the kernel describes them in sysfs: every tty
// with a device behind it, built-in UARTs only where the kernel found a
// chip (port type not unknown), and for USB adapters what the USB device
// says about itself.
//
// What callers may rely on: only files under the two roots are read, no
// device is opened, and a tree that is missing or odd gives fewer entries
// (or fewer details), never an error. Entries come sorted by device name,
// so ttyS2 comes before ttyS10.
#pragma once

#include <string>
#include <vector>

namespace pc::host {

struct SerialPortInfo {
  std::string name;          // "ttyUSB0"
  std::string path;          // devRoot + "/ttyUSB0"
  std::string byId;          // devRoot + "/serial/by-id/...", empty when none links here
  std::string driver;        // "ftdi_sio", "cp210x", "ch341", "cdc_acm", "serial8250"; may be empty
  bool usb = false;          // the fields below are read from the USB device
  std::string vendorId;      // four hex digits as sysfs has them, "0403"
  std::string productId;
  std::string maker;         // empty where the device gives none
  std::string product;
  std::string serialNumber;
};

std::vector<SerialPortInfo> FindSerialPorts(const std::string& sysRoot, const std::string& devRoot);

}  // namespace pc::host
