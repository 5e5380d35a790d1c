#include "pc/host/win32/com_port_path.h"

#include <gtest/gtest.h>

namespace {

TEST(ComPortPathTest, OnlyAComPortsNameBecomesItsDevice) {
  struct Case {
    const char* name;
    const char* device;
  } cases[] = {
      {"COM3", "\\\\.\\COM3"},
      {"com12", "\\\\.\\com12"},            // above COM9 only the device name reaches it
      {"\\\\.\\COM3", "\\\\.\\COM3"},       // already a device
      {"COM", "COM"},
      {"COMPUTER.TXT", "COMPUTER.TXT"},     // a file of that name, not a port
      {"COM3:", "COM3:"},
      {"C:\\ports\\COM3", "C:\\ports\\COM3"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(pc::host::ComPortDevicePath(c.name), c.device) << c.name;
}

}  // namespace
