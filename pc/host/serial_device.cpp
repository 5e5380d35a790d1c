// The part of the serial device that is the same on every host: how long a
// break is held, and the wait on a group of devices.
#include "pc/host/serial_device.h"

#include <chrono>
#include <string>

#include "pc/host/serial_line_break.h"
#include "pc/host/serial_trace.h"

namespace pc::host {

// A break is held at most this much longer than its bytes need.
constexpr uint64_t kBreakDrainLimitUs = 500000;

static uint64_t MonotonicUs() {
  auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
}

void SetSerialBreak(SerialDevice* device, bool on) {
  if (!SerialDeviceUsable(*device) || device->breakOn == on) return;
  if (on) {
    SetLineBreak(device, true);
    device->breakOn = true;
    device->breakStartUs = MonotonicUs();
    device->bytesInBreak = 0;
    TraceSerialEvent(*device, "break on");
    return;
  }
  // The program ends a break once its bytes have left the UART; here they
  // may still sit in the host's queue or FIFO, so hold the line until they
  // have had time to go out, else the break is shorter than a character.
  uint64_t needUs = static_cast<uint64_t>(device->bytesInBreak > 0 ? device->bytesInBreak : 1) * device->charUs +
                    device->charUs;
  for (;;) {
    uint64_t elapsed = MonotonicUs() - device->breakStartUs;
    if (elapsed >= needUs + kBreakDrainLimitUs) break;
    if (elapsed >= needUs && SerialOutputDrained(device)) break;
    SleepMs(1);
  }
  SetLineBreak(device, false);
  device->breakOn = false;
  TraceSerialEvent(*device, "break off after " + std::to_string((MonotonicUs() - device->breakStartUs) / 1000) + " ms");
}

bool WaitSerialDevices(const SerialWait* waits, int count, unsigned ms) {
  WaitSet set;
  for (int i = 0; i < count; ++i) AddSerialDeviceWait(&set, waits[i]);
  if (set.count == 0) return false;
  int ready = WaitOnSet(&set, static_cast<int>(ms));
  for (int i = 0; i < count && ready > 0; ++i) FinishSerialDeviceWait(waits[i].device, set);
  return ready > 0;
}

}  // namespace pc::host
