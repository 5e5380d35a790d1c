// The serial trace (SERIAL_TRACE=FILE), shared by every host's serial
// devices: each open, line setting, break and close as an event line, and
// the bytes sent (TX) and received (RX) in hex, up to 16 a line, a new line
// after a gap of 20 ms or a change of direction or port, each line with
// the time of day to the microsecond. The file is appended to; one that
// cannot be opened leaves tracing off.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "pc/host/serial_device.h"

namespace pc::host {

void TraceSerialEvent(const SerialDevice& device, const std::string& text);
// direction 'T' sent, 'R' received.
void TraceSerialBytes(const SerialDevice& device, char direction, const uint8_t* bytes, size_t count);

}  // namespace pc::host
