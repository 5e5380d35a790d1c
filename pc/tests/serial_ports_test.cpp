// Which device a port is: --port, the environment and the defaults; the
// port listing over a sysfs tree of the kind the kernel lays out for the
// common USB adapters; one device handed between COM1 and COM2.
#include "pc/serial_ports.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pc/bios_serial.h"
#include "pc/ports.h"
#include "pc/testing/headless_harness.h"
#include "pc/testing/pty_peer.h"
#include "pc/testing/temp_dir.h"
#include "pc/uart8250.h"

namespace {

namespace fs = std::filesystem;

void WriteText(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text << "\n";
}

void Link(const fs::path& link, const fs::path& target) {
  fs::create_directories(link.parent_path());
  fs::create_symlink(target, link);
}

struct UsbAdapter {
  const char* usbPort;    // "1-1"
  const char* tty;        // "ttyUSB0"
  const char* driver;
  bool acm;               // the tty hangs off the interface, as cdc_acm has it
  const char* vendor;
  const char* product;
  const char* maker;      // nullptr: the device gives none
  const char* productName;
  const char* serial;
  const char* byId;       // nullptr: no by-id link
};

// Lays out what the kernel shows for one adapter: the USB device with its
// strings, its interface, the port device with its driver, the tty class
// entry and its device link, all as relative links like real sysfs.
void AddUsbAdapter(const fs::path& root, const UsbAdapter& a) {
  fs::path sys = root / "sys";
  fs::path usbDevice = sys / "devices/pci0000:00/0000:00:14.0/usb1" / a.usbPort;
  WriteText(usbDevice / "idVendor", a.vendor);
  WriteText(usbDevice / "idProduct", a.product);
  if (a.maker) WriteText(usbDevice / "manufacturer", a.maker);
  WriteText(usbDevice / "product", a.productName);
  if (a.serial) WriteText(usbDevice / "serial", a.serial);
  fs::path interface = usbDevice / (std::string(a.usbPort) + ":1.0");
  fs::create_directories(interface);
  fs::path portDevice = a.acm ? interface : interface / a.tty;
  fs::create_directories(portDevice);
  fs::path driverDir = sys / (a.acm ? "bus/usb/drivers" : "bus/usb-serial/drivers") / a.driver;
  fs::create_directories(driverDir);
  Link(portDevice / "driver", fs::relative(driverDir, portDevice));
  fs::path classEntry = portDevice / "tty" / a.tty;
  fs::create_directories(classEntry);
  Link(classEntry / "device", fs::relative(portDevice, classEntry));
  Link(sys / "class/tty" / a.tty, fs::relative(classEntry, sys / "class/tty"));
  WriteText(root / "dev" / a.tty, "");
  if (a.byId) Link(root / "dev/serial/by-id" / a.byId, fs::path("../..") / a.tty);
}

void AddDriver(const fs::path& sys, const fs::path& device, const char* driver) {
  fs::path driverDir = sys / "bus" / driver;
  fs::create_directories(driverDir);
  fs::create_directories(device);
  Link(device / "driver", fs::relative(driverDir, device));
}

// A built-in UART: type 4 is a 16550A the kernel found; 0 is none there.
// As newer kernels lay it out, the tty's device is the serial core's port
// below its controller, both of bus serial-base, below the PNP device.
void AddBuiltInUart(const fs::path& root, const char* tty, const char* number, const char* type) {
  fs::path sys = root / "sys";
  fs::path pnp = sys / "devices/pnp0" / (std::string("00:0") + number);
  fs::path ctrl = pnp / (pnp.filename().string() + ":0");
  fs::path device = ctrl / (ctrl.filename().string() + ".0");
  AddDriver(sys, pnp, "pnp/drivers/serial");
  AddDriver(sys, ctrl, "serial-base/drivers/ctrl");
  AddDriver(sys, device, "serial-base/drivers/port");
  fs::path classEntry = device / "tty" / tty;
  WriteText(classEntry / "type", type);
  Link(classEntry / "device", fs::relative(device, classEntry));
  Link(sys / "class/tty" / tty, fs::relative(classEntry, sys / "class/tty"));
  WriteText(root / "dev" / tty, "");
}

class SerialPortsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pc::testing::EnterTempDir(&dir, "serial-ports"));
    pc::ResetPortDevices();
    unsetenv("SERIAL_TRACE");
  }
  void TearDown() override {
    pc::testing::StopHeadless();
    pc::ResetPortDevices();
    unsetenv("COM1");
    unsetenv("COM2");
    pc::testing::LeaveTempDir(&dir);
  }
  pc::testing::TempDir dir;
};

TEST_F(SerialPortsTest, PortArgumentNamesAPortOrADevice) {
  struct Case {
    const char* text;
    bool ok;
    int port;
    const char* device;
    const char* errorWords;
  } cases[] = {
      {"COM1", true, 1, "", ""},
      {"com2", true, 2, "", ""},
      {"/dev/ttyUSB0", true, 0, "/dev/ttyUSB0", ""},
      {"/dev/serial/by-id/usb-FTDI_FT232R-if00-port0", true, 0, "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0", ""},
      {"ttyACM0", true, 0, "/dev/ttyACM0", ""},
      {"./radio-link", true, 0, "./radio-link", ""},
      {"", false, 0, "", "COM1, COM2 or the path"},
      {"COM3", false, 0, "", "COM1 and COM2 only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    pc::PortArgument argument;
    std::string error;
    EXPECT_EQ(pc::ParsePortArgument(c.text, &argument, &error), c.ok);
    EXPECT_EQ(argument.port, c.port);
    EXPECT_EQ(argument.device, c.device);
    EXPECT_NE(error.find(c.errorWords), std::string::npos) << error;
    EXPECT_EQ(error.empty(), c.ok) << error;
  }
}

// The run's mapping wins over the environment, which wins over the
// defaults; a device path given to --port serves both ports.
TEST_F(SerialPortsTest, RunMappingOverEnvironmentOverDefaults) {
  unsetenv("COM1");
  unsetenv("COM2");
  EXPECT_EQ(pc::PortDevicePath(1), "/dev/ttyS0");
  EXPECT_EQ(pc::PortDevicePath(2), "/dev/ttyS1");
  EXPECT_EQ(pc::PortDevicePath(3), "");
  setenv("COM2", "/dev/ttyUSB3", 1);
  EXPECT_EQ(pc::PortDevicePath(2), "/dev/ttyUSB3");
  pc::SetPortDevice(2, "/dev/ttyACM1");
  EXPECT_EQ(pc::PortDevicePath(2), "/dev/ttyACM1");
  EXPECT_EQ(pc::PortDevicePath(1), "/dev/ttyS0");
  pc::SetPortDevice(2, "");
  EXPECT_EQ(pc::PortDevicePath(2), "/dev/ttyUSB3");

  pc::PortArgument argument;
  std::string error;
  ASSERT_TRUE(pc::ParsePortArgument("COM2", &argument, &error));
  pc::ApplyPortArgument(argument);
  EXPECT_EQ(pc::PortDevicePath(1), "/dev/ttyS0");
  ASSERT_TRUE(pc::ParsePortArgument("/dev/ttyUSB0", &argument, &error));
  pc::ApplyPortArgument(argument);
  EXPECT_EQ(pc::PortDevicePath(1), "/dev/ttyUSB0");
  EXPECT_EQ(pc::PortDevicePath(2), "/dev/ttyUSB0");
}

const UsbAdapter kAdapters[] = {
    {"1-1", "ttyUSB0", "ftdi_sio", false, "0403", "6001", "FTDI", "FT232R USB UART", "A50285BI",
     "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"},
    {"1-2", "ttyUSB2", "cp210x", false, "10c4", "ea60", "Silicon Labs", "CP2102 USB to UART Bridge Controller", "0001",
     "usb-Silicon_Labs_CP2102_USB_to_UART_Bridge_Controller_0001-if00-port0"},
    {"1-3", "ttyUSB10", "ch341", false, "1a86", "7523", nullptr, "USB Serial", nullptr, "usb-1a86_USB_Serial-if00-port0"},
    {"1-4", "ttyACM0", "cdc_acm", true, "2e8a", "000a", "Workshop Tools", "Radio Cable", "E6614C311B", nullptr},
};

TEST_F(SerialPortsTest, ListingShowsEveryAdapterAndWhereThePortsGo) {
  fs::path root = dir.path;
  for (const UsbAdapter& adapter : kAdapters) AddUsbAdapter(root, adapter);
  AddBuiltInUart(root, "ttyS0", "0", "4");
  AddBuiltInUart(root, "ttyS1", "1", "0");  // nothing behind it: left out
  fs::create_directories(root / "sys/devices/virtual/tty/tty0");  // a console: no device
  Link(root / "sys/class/tty/tty0", "../../devices/virtual/tty/tty0");

  std::string dev = (root / "dev").string();
  std::string ftdiById = dev + "/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
  pc::SetPortDevice(1, ftdiById);  // the stable name finds its node
  setenv("COM2", "/nonexistent/COM2", 1);

  std::vector<std::string> expected = {
      dev + "/ttyACM0  cdc_acm  usb 2e8a:000a  maker \"Workshop Tools\"  product \"Radio Cable\"  serial \"E6614C311B\"",
      dev + "/ttyS0  serial",
      dev + "/ttyUSB0 [COM1]  ftdi_sio  usb 0403:6001  maker \"FTDI\"  product \"FT232R USB UART\"  serial "
            "\"A50285BI\"  by-id " + ftdiById,
      dev + "/ttyUSB2  cp210x  usb 10c4:ea60  maker \"Silicon Labs\"  product \"CP2102 USB to UART Bridge "
            "Controller\"  serial \"0001\"  by-id " + dev +
          "/serial/by-id/usb-Silicon_Labs_CP2102_USB_to_UART_Bridge_Controller_0001-if00-port0",
      dev + "/ttyUSB10  ch341  usb 1a86:7523  product \"USB Serial\"  by-id " + dev +
          "/serial/by-id/usb-1a86_USB_Serial-if00-port0",
      "COM2 = /nonexistent/COM2 (not among the serial ports above)",
  };
  EXPECT_EQ(pc::SerialPortListing((root / "sys").string(), dev), expected);

  // Both ports on one device: both marks on its line.
  pc::SetPortDevice(2, dev + "/ttyUSB0");
  std::vector<std::string> both = pc::SerialPortListing((root / "sys").string(), dev);
  ASSERT_EQ(both.size(), 5u);
  EXPECT_EQ(both[2].substr(0, (dev + "/ttyUSB0 [COM1 COM2]").size()), dev + "/ttyUSB0 [COM1 COM2]");
}

// A device's own strings are any bytes: the terminal gets them escaped.
TEST_F(SerialPortsTest, ListingEscapesWhatADeviceSaysAboutItself) {
  fs::path root = dir.path;
  UsbAdapter odd = {"1-5", "ttyUSB0", "ftdi_sio", false, "0403", "6001", "Bad\x1b[2J\"Co\\", "Caf\xc3\xa9", "\x07", nullptr};
  AddUsbAdapter(root, odd);
  std::string dev = (root / "dev").string();
  std::vector<std::string> lines = pc::SerialPortListing((root / "sys").string(), dev);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], dev + "/ttyUSB0  ftdi_sio  usb 0403:6001  maker \"Bad\\x1B[2J\\x22Co\\x5C\"  product "
                              "\"Caf\\xC3\\xA9\"  serial \"\\x07\"");
}

TEST_F(SerialPortsTest, ListingOfAMachineWithoutPorts) {
  setenv("COM1", "/dev/ttyUSB0", 1);
  unsetenv("COM2");
  std::vector<std::string> expected = {
      "no serial ports found",
      "COM1 = /dev/ttyUSB0 (not among the serial ports)",
      "COM2 = /dev/ttyS1 (not among the serial ports)",
  };
  EXPECT_EQ(pc::SerialPortListing(dir.path + "/no-sys", dir.path + "/no-dev"), expected);
}

// kaltune may open COM1 and later COM2 on the one device --port named: the
// port set up last takes the device, and the other says where it went.
TEST_F(SerialPortsTest, OneDeviceGoesToThePortSetUpLast) {
  pc::testing::Pty pty;
  ASSERT_TRUE(pc::testing::OpenPty(&pty));
  pc::testing::StartHeadless();
  pc::PortArgument argument;
  std::string error;
  ASSERT_TRUE(pc::ParsePortArgument(pty.slave, &argument, &error));
  pc::ApplyPortArgument(argument);

  ASSERT_EQ(pc::BiosSerialInit(0, 0xE3) & 0x8000, 0) << pc::SerialState(1).error;
  ASSERT_EQ(pc::BiosSerialInit(1, 0xE3) & 0x8000, 0) << pc::SerialState(2).error;
  EXPECT_TRUE(pc::SerialState(2).open);
  pc::SerialPortState com1 = pc::SerialState(1);
  EXPECT_FALSE(com1.open);
  EXPECT_EQ(com1.reason, pc::SerialError::inUse);
  EXPECT_NE(com1.error.find("in use by COM2 of this program"), std::string::npos) << com1.error;
  pc::OutPort(pc::kCom2Base + pc::kUartData, 0x5A);
  EXPECT_EQ(pc::testing::ReadPeer(pty.master, 1, 500), std::vector<uint8_t>{0x5A});

  // And back, when COM1 is set up again.
  ASSERT_EQ(pc::BiosSerialInit(0, 0xE3) & 0x8000, 0) << pc::SerialState(1).error;
  EXPECT_FALSE(pc::SerialState(2).open);
  pc::OutPort(pc::kCom1Base + pc::kUartData, 0xA5);
  EXPECT_EQ(pc::testing::ReadPeer(pty.master, 1, 500), std::vector<uint8_t>{0xA5});
  pc::testing::StopHeadless();
  pc::testing::ClosePty(&pty);
}

// A port mapped anew while open lets go of the old device at once.
TEST_F(SerialPortsTest, PortMappedAnewOpensTheNewDevice) {
  pc::testing::Pty first, second;
  ASSERT_TRUE(pc::testing::OpenPty(&first));
  ASSERT_TRUE(pc::testing::OpenPty(&second));
  pc::testing::StartHeadless();
  pc::SetPortDevice(1, first.slave);
  ASSERT_EQ(pc::BiosSerialInit(0, 0xE3) & 0x8000, 0) << pc::SerialState(1).error;
  pc::SetPortDevice(1, second.slave);
  EXPECT_EQ(pc::SerialState(1).devicePath, second.slave);
  pc::OutPort(pc::kCom1Base + pc::kUartData, 0x42);
  EXPECT_EQ(pc::testing::ReadPeer(second.master, 1, 500), std::vector<uint8_t>{0x42});
  EXPECT_TRUE(pc::testing::ReadPeer(first.master, 1, 50).empty());
  pc::testing::StopHeadless();
  pc::testing::ClosePty(&first);
  pc::testing::ClosePty(&second);
}

}  // namespace
