#include "pc/serial_ports.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "pc/host/serial_listing.h"
#include "pc/uart8250.h"

namespace pc {

namespace {

constexpr const char* kPortNames[kSerialPortCount] = {"COM1", "COM2"};
#ifdef _WIN32
// Windows names its ports itself; a bare name (COM7) is a device there.
constexpr const char* kDefaultDevices[kSerialPortCount] = {"\\\\.\\COM1", "\\\\.\\COM2"};
constexpr const char* kDeviceFolder = "\\\\.\\";
constexpr bool kOtherComPortsAreDevices = true;
// Backslashes are what Windows' device and port names are made of.
constexpr bool kBackslashIsText = true;
constexpr const char* kPortNeeded = "--port needs a COM port, such as COM1 or COM3";
#else
constexpr const char* kDefaultDevices[kSerialPortCount] = {"/dev/ttyS0", "/dev/ttyS1"};
// Where a bare device name (ttyUSB0) is looked for.
constexpr const char* kDeviceFolder = "/dev/";
constexpr bool kOtherComPortsAreDevices = false;
constexpr bool kBackslashIsText = false;
constexpr const char* kPortNeeded = "--port needs COM1, COM2 or the path of a serial device";
#endif

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (toupper(static_cast<unsigned char>(a[i])) != toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// A device as the file system resolves it, so a by-id link and the node it
// points at compare equal; the text itself where it does not resolve. On
// Windows COM3, com3 and \\.\COM3 are one port.
std::string Resolved(const std::string& path) {
  if (kOtherComPortsAreDevices) {
    std::string name = path.rfind("\\\\.\\", 0) == 0 ? path.substr(4) : path;
    for (char& c : name) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return name;
  }
  std::error_code ec;
  std::filesystem::path real = std::filesystem::canonical(path, ec);
  return ec ? path : real.string();
}

// What a USB device says about itself is its maker's text, any bytes at
// all: on the user's terminal only printable ASCII, the rest as \xNN, so
// a device cannot send the terminal escape sequences.
std::string Printable(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F && (c != '\\' || kBackslashIsText)) {
      out += static_cast<char>(c);
      continue;
    }
    char escaped[8];
    snprintf(escaped, sizeof escaped, "\\x%02X", c);
    out += escaped;
  }
  return out;
}

std::string Quoted(const std::string& text) {
  std::string out = Printable(text);
  for (size_t at = out.find('"'); at != std::string::npos; at = out.find('"', at + 2)) out.replace(at, 1, "\\x22");
  return "\"" + out + "\"";
}

std::string ListingLine(const host::SerialPortInfo& port, const std::string& mappedPorts) {
  std::string line = Printable(port.path);
  if (!mappedPorts.empty()) line += " [" + mappedPorts + "]";
  if (!port.driver.empty()) line += "  " + Printable(port.driver);
  if (port.usb) {
    line += "  usb " + Printable(port.vendorId) + ":" + Printable(port.productId);
    if (!port.maker.empty()) line += "  maker " + Quoted(port.maker);
    if (!port.product.empty()) line += "  product " + Quoted(port.product);
    if (!port.serialNumber.empty()) line += "  serial " + Quoted(port.serialNumber);
  }
  if (!port.byId.empty()) line += "  by-id " + Printable(port.byId);
  return line;
}

}  // namespace

static struct {
  std::string runDevice[kSerialPortCount];  // set for this run; empty: the environment's
} portDevices = {};

std::string PortDevicePath(int port) {
  if (port < 1 || port > kSerialPortCount) return "";
  const std::string& run = portDevices.runDevice[port - 1];
  if (!run.empty()) return run;
  const char* named = getenv(kPortNames[port - 1]);
  return named && *named ? named : kDefaultDevices[port - 1];
}

void SetPortDevice(int port, const std::string& path) {
  if (port < 1 || port > kSerialPortCount) return;
  portDevices.runDevice[port - 1] = path;
  ReopenSerialPortIfMoved(port);
}

bool ParsePortArgument(std::string_view text, PortArgument* argument, std::string* error) {
  *argument = PortArgument{};
  error->clear();
  if (text.empty()) {
    *error = kPortNeeded;
    return false;
  }
  for (int i = 0; i < kSerialPortCount; ++i) {
    if (SameText(text, kPortNames[i])) {
      argument->port = i + 1;
      return true;
    }
  }
  // COM3, COM4: DOS names of ports this machine has not.
  if (!kOtherComPortsAreDevices && text.size() == 4 && SameText(text.substr(0, 3), "COM") &&
      isdigit(static_cast<unsigned char>(text[3]))) {
    *error = "--port " + std::string(text) + ": this machine has COM1 and COM2 only (or give a device path)";
    return false;
  }
  argument->device =
      text.find_first_of(kOtherComPortsAreDevices ? "/\\" : "/") == std::string_view::npos ? kDeviceFolder + std::string(text) : std::string(text);
  return true;
}

void ApplyPortArgument(const PortArgument& argument) {
  if (argument.device.empty()) return;
  for (int port = 1; port <= kSerialPortCount; ++port) SetPortDevice(port, argument.device);
}

std::vector<std::string> SerialPortListing(const std::string& sysRoot, const std::string& devRoot) {
  std::vector<host::SerialPortInfo> ports = host::FindSerialPorts(sysRoot, devRoot);
  std::string mapped[kSerialPortCount];
  bool found[kSerialPortCount] = {};
  for (int i = 0; i < kSerialPortCount; ++i) mapped[i] = Resolved(PortDevicePath(i + 1));

  std::vector<std::string> lines;
  for (const host::SerialPortInfo& port : ports) {
    std::string device = Resolved(port.path);
    std::string marks;
    for (int i = 0; i < kSerialPortCount; ++i) {
      if (mapped[i] != device) continue;
      found[i] = true;
      marks += (marks.empty() ? "" : " ") + std::string(kPortNames[i]);
    }
    lines.push_back(ListingLine(port, marks));
  }
  if (ports.empty()) lines.push_back("no serial ports found");
  for (int i = 0; i < kSerialPortCount; ++i) {
    if (found[i]) continue;
    lines.push_back(std::string(kPortNames[i]) + " = " + Printable(PortDevicePath(i + 1)) + " (not among the serial ports" +
                    (ports.empty() ? ")" : " above)"));
  }
  return lines;
}

void ResetPortDevices() {
  for (std::string& device : portDevices.runDevice) device.clear();
}

}  // namespace pc
