// What each host's serial device gives the part both hosts share
// (serial_device.cpp): the break line itself. The rest of that part is
// the public interface in serial_device.h.
#pragma once

#include "pc/host/serial_device.h"

namespace pc::host {

// True when device is open and can take line settings.
bool SerialDeviceUsable(const SerialDevice& device);
// Sets or clears the break condition on the line, nothing more.
void SetLineBreak(SerialDevice* device, bool on);

}  // namespace pc::host
