#include "pc/host/serial_listing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/serial_ports.h"

namespace {

std::string LineOf(const std::vector<std::string>& lines, const std::string& port) {
  for (const std::string& line : lines)
    if (line.rfind(port + " ", 0) == 0) return line;
  return "";
}

// --list-ports on Windows: the ports as the registry names them, each with
// the COM port of the programs mapped to it however the mapping spells it
// (COM7, com7, \\.\COM7), and Windows' names shown with their backslashes.
TEST(Win32SerialListingTest, ThePortsCarryTheirMappingAndTheirBackslashes) {
  std::vector<pc::host::SerialPortInfo> ports = pc::host::FindSerialPorts("", "");
  if (ports.size() < 2) GTEST_SKIP() << "the registry lists fewer than two serial ports";
  const pc::host::SerialPortInfo& first = ports[0];
  const pc::host::SerialPortInfo& second = ports[1];
  std::string lower = second.name;
  for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));

  struct Case {
    std::string com1, com2;
  } cases[] = {
      {"\\\\.\\" + first.name, lower},
      {first.name, "\\\\.\\" + second.name},
  };
  for (const Case& c : cases) {
    pc::SetPortDevice(1, c.com1);
    pc::SetPortDevice(2, c.com2);
    std::vector<std::string> lines = pc::SerialPortListing();
    EXPECT_EQ(LineOf(lines, first.name), first.name + " [COM1]  " + first.driver) << c.com1;
    EXPECT_EQ(LineOf(lines, second.name), second.name + " [COM2]  " + second.driver) << c.com2;
    for (const std::string& line : lines) {
      EXPECT_EQ(line.find("not among"), std::string::npos) << line;
      EXPECT_EQ(line.find("\\x5C"), std::string::npos) << line;
    }
  }

  // A port the registry does not list is named as the user gave it.
  pc::SetPortDevice(1, "\\\\.\\COM250");
  std::vector<std::string> lines = pc::SerialPortListing();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "COM1 = \\\\.\\COM250 (not among the serial ports above)");
  pc::ResetPortDevices();
}

// What --port takes on Windows: COM1 and COM2 are the programs' own ports,
// any other COM port (any case) or \\.\ name is the port itself.
TEST(Win32SerialListingTest, PortArgumentsAreWindowsPorts) {
  struct Case {
    const char* text;
    int port;
    const char* device;
  } cases[] = {
      {"com2", 2, ""},
      {"COM3", 0, "\\\\.\\COM3"},
      {"com12", 0, "\\\\.\\com12"},
      {"\\\\.\\COM12", 0, "\\\\.\\COM12"},
  };
  for (const Case& c : cases) {
    pc::PortArgument argument;
    std::string error;
    ASSERT_TRUE(pc::ParsePortArgument(c.text, &argument, &error)) << c.text << ": " << error;
    EXPECT_EQ(argument.port, c.port) << c.text;
    EXPECT_EQ(argument.device, c.device) << c.text;
  }
  pc::PortArgument argument;
  std::string error;
  EXPECT_FALSE(pc::ParsePortArgument("", &argument, &error));
  EXPECT_EQ(error, "--port needs a COM port, such as COM1 or COM3");
}

}  // namespace
