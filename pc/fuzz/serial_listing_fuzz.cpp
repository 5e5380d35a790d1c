// The input is what a USB serial adapter says about itself, one field a
// line: the tty's name, vendor and product ids, maker, product, serial
// number and the name of its by-id link (also COM2's device). They are
// laid out as a sysfs and /dev tree and listed; the listing must hold the
// port and nothing but printable ASCII, whatever the bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pc/fuzzing/fuzz_support.h"
#include "pc/serial_ports.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Fields(const uint8_t* data, size_t size, size_t count) {
  std::vector<std::string> fields(count);
  size_t field = 0;
  for (size_t i = 0; i < size && field < count; ++i) {
    if (data[i] == '\n') ++field;
    else if (data[i] != 0) fields[field] += static_cast<char>(data[i]);
  }
  return fields;
}

// A name the file system takes: no slash, not empty, not . or ..
std::string FileName(std::string name, const char* fallback) {
  std::string kept;
  for (char c : name)
    if (c != '/') kept += c;
  if (kept.empty() || kept == "." || kept == ".." || kept.size() > 200) return fallback;
  return kept;
}

void Write(const fs::path& file, const std::string& text) { std::ofstream(file) << text << "\n"; }

void Fail(const std::string& line) {
  fprintf(stderr, "serial_listing_fuzz: bad listing line: %s\n", line.c_str());
  abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fs::path root = pc::fuzzing::EnterFuzzDirectory();
  pc::fuzzing::ClearFuzzDirectory();
  std::error_code ec;
  fs::remove_all(root / "sys", ec);
  fs::remove_all(root / "dev", ec);
  std::vector<std::string> f = Fields(data, size, 7);
  std::string tty = FileName(f[0], "ttyUSB0");
  fs::path usb = root / "sys/devices/usb1/1-1";
  fs::path port = usb / "1-1:1.0" / tty;
  fs::path entry = port / "tty" / tty;
  fs::create_directories(entry, ec);
  fs::create_directories(root / "sys/bus/usb-serial/drivers/ftdi_sio", ec);
  fs::create_directories(root / "sys/class/tty", ec);
  fs::create_directories(root / "dev/serial/by-id", ec);
  if (ec) return 0;
  Write(usb / "idVendor", f[1]);
  Write(usb / "idProduct", f[2]);
  Write(usb / "manufacturer", f[3]);
  Write(usb / "product", f[4]);
  Write(usb / "serial", f[5]);
  fs::create_symlink("../../../../bus/usb-serial/drivers/ftdi_sio", port / "driver", ec);
  fs::create_symlink("../../../" + tty, entry / "device", ec);
  fs::create_symlink(fs::relative(entry, root / "sys/class/tty"), root / "sys/class/tty" / tty, ec);
  Write(root / "dev" / tty, "");
  fs::create_symlink("../../" + tty, root / "dev/serial/by-id" / FileName(f[6], "usb-x-if00-port0"), ec);

  pc::SetPortDevice(1, (root / "dev" / tty).string());
  pc::SetPortDevice(2, f[6]);
  std::vector<std::string> lines = pc::SerialPortListing((root / "sys").string(), (root / "dev").string());
  pc::ResetPortDevices();
  // The port's line, and COM2's unless its text names the same device.
  if (lines.empty() || lines.size() > 2) Fail("expected one or two lines, got " + std::to_string(lines.size()));
  for (const std::string& line : lines)
    for (unsigned char c : line)
      if (c < 0x20 || c >= 0x7F) Fail(line);
  return 0;
}
