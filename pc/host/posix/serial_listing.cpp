// Serial ports from sysfs. /sys/class/tty/NAME links into the device tree;
// its "device" link is the port's device (the usb-serial port below a USB
// interface for ttyUSB, the interface itself for ttyACM, a platform or PNP
// device for ttyS). Walking up from there, the first directory with an
// idVendor file is the USB device with the maker's strings.
#include "pc/host/serial_listing.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace pc::host {

namespace fs = std::filesystem;

namespace {

// How far up from the port's device a USB device may be: port, interface,
// device, with room for a hub's extra level.
constexpr int kUsbSearchDepth = 4;

// "0" in a tty's type file: the kernel found no UART behind the port.
constexpr const char* kPortTypeUnknown = "0";

std::string FirstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  if (!in || !std::getline(in, line)) return "";
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
  return line;
}

bool Exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

std::string LinkName(const fs::path& link) {
  std::error_code ec;
  fs::path target = fs::canonical(link, ec);
  return ec ? std::string() : target.filename().string();
}

// ttyS2 before ttyS10: the digits compare as numbers.
bool NaturalLess(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (isdigit(static_cast<unsigned char>(a[i])) && isdigit(static_cast<unsigned char>(b[j]))) {
      size_t ie = i, je = j;
      while (ie < a.size() && isdigit(static_cast<unsigned char>(a[ie]))) ++ie;
      while (je < b.size() && isdigit(static_cast<unsigned char>(b[je]))) ++je;
      std::string da = a.substr(i, ie - i), db = b.substr(j, je - j);
      da.erase(0, std::min(da.find_first_not_of('0'), da.size()));
      db.erase(0, std::min(db.find_first_not_of('0'), db.size()));
      if (da.size() != db.size()) return da.size() < db.size();
      if (da != db) return da < db;
      i = ie;
      j = je;
      continue;
    }
    if (a[i] != b[j]) return a[i] < b[j];
    ++i;
    ++j;
  }
  return a.size() - i < b.size() - j;
}

// Newer kernels put the serial core's own port and controller devices
// (bus serial-base) between a UART's tty and the device that has it; the
// driver worth naming is the one above them.
std::string DriverOf(const fs::path& device) {
  fs::path dir = device;
  for (int level = 0; level < kUsbSearchDepth && !dir.empty() && dir != dir.root_path(); ++level) {
    std::error_code ec;
    fs::path driver = fs::canonical(dir / "driver", ec);
    if (ec) return "";
    if (driver.parent_path().parent_path().filename() != "serial-base") return driver.filename().string();
    dir = dir.parent_path();
  }
  return "";
}

void ReadUsbDevice(const fs::path& portDevice, SerialPortInfo* info) {
  fs::path dir = portDevice;
  for (int level = 0; level < kUsbSearchDepth && !dir.empty() && dir != dir.root_path(); ++level) {
    if (Exists(dir / "idVendor")) {
      info->usb = true;
      info->vendorId = FirstLine(dir / "idVendor");
      info->productId = FirstLine(dir / "idProduct");
      info->maker = FirstLine(dir / "manufacturer");
      info->product = FirstLine(dir / "product");
      info->serialNumber = FirstLine(dir / "serial");
      return;
    }
    dir = dir.parent_path();
  }
}

// by-id links point at the node (../../ttyUSB0); map node name -> link.
void ReadByIdLinks(const std::string& devRoot, std::vector<SerialPortInfo>* ports) {
  fs::path byIdDir = fs::path(devRoot) / "serial" / "by-id";
  std::error_code ec;
  std::vector<fs::path> links;
  for (fs::directory_iterator it(byIdDir, ec), end; !ec && it != end; it.increment(ec)) links.push_back(it->path());
  std::sort(links.begin(), links.end());
  for (const fs::path& link : links) {
    std::string node = LinkName(link);
    for (SerialPortInfo& port : *ports)
      if (port.name == node && port.byId.empty()) port.byId = link.string();
  }
}

}  // namespace

std::vector<SerialPortInfo> FindSerialPorts(const std::string& sysRoot, const std::string& devRoot) {
  std::vector<SerialPortInfo> ports;
  fs::path classDir = fs::path(sysRoot) / "class" / "tty";
  std::error_code ec;
  for (fs::directory_iterator it(classDir, ec), end; !ec && it != end; it.increment(ec)) {
    fs::path tty = it->path();
    // Consoles and pseudo-terminals have no device behind them.
    std::error_code deviceError;
    fs::path device = fs::canonical(tty / "device", deviceError);
    if (deviceError) continue;
    std::string name = tty.filename().string();
    if (Exists(tty / "type") && FirstLine(tty / "type") == kPortTypeUnknown) continue;
    SerialPortInfo info;
    info.name = name;
    info.path = (fs::path(devRoot) / name).string();
    info.driver = DriverOf(device);
    ReadUsbDevice(device, &info);
    ports.push_back(info);
  }
  std::sort(ports.begin(), ports.end(),
            [](const SerialPortInfo& a, const SerialPortInfo& b) { return NaturalLess(a.name, b.name); });
  ReadByIdLinks(devRoot, &ports);
  return ports;
}

}  // namespace pc::host
