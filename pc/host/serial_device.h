// Host serial devices behind the UART model: a tty (a PC serial port, a USB
// adapter or the slave of a pseudo-terminal) opened by path.
//
// What callers may rely on:
//   - OpenSerialDevice opens exclusively (flock, which also binds root, plus
//     TIOCEXCL), in raw mode, and on failure gives a result code and a text
//     that names the path and the OS's reason (and, for a permission
//     problem, the usual fix).
//   - Every call returns at once except WaitSerialDevices, which waits at
//     most the time given, and SetSerialBreak(off), which holds the break
//     until the bytes sent during it have had time to go out (a few
//     character times).
//   - Any baud rate works (termios2 with BOTHER): 7200 is as good as 9600.
//     The rate the driver really set is read back; one more than 2 % off
//     the rate asked (a USB chip that cannot make it) is refused
//     (SerialLineResult::rateOff) with the rate it got.
//   - On open a device is put in low-latency mode where its driver allows
//     (ASYNC_LOW_LATENCY; a sysfs latency_timer above 1 ms is set to 1 ms
//     when writable, for the FTDI adapters that hold replies 16 ms), and
//     given its setting back at close. A refusal is not an error; the
//     trace says what was done.
//   - A device whose other end went away (the adapter was pulled, the
//     simulator closed its pseudo-terminal) reports hangup; the caller
//     closes it.
//   - With SERIAL_TRACE=FILE every byte read or written here, and each open,
//     line setting and break, is appended to FILE with a timestamp, like a
//     line monitor.
// A pseudo-terminal forces 8 data bits without parity and drops a break;
// its master side still sees the baud rate and stop bits set here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "pc/uart8250.h"

#include "pc/host/wait_set.h"

namespace pc::host {

struct SerialLine {
  uint32_t baud;
  uint8_t dataBits;  // 5..8
  char parity;       // 'N' none, 'O' odd, 'E' even, 'M' mark, 'S' space
  uint8_t stopBits;  // 1 or 2
};

struct SerialDevice {
  int fd = -1;              // Windows: the handle's value (kernel handles fit 32 bits)
  std::string path;
  std::string label;        // "COM1": names the port in the trace and in texts
  bool hungUp = false;      // the other end went away
  bool mayHoldOutput = false;  // bytes written since the host queue was last seen empty
  bool breakOn = false;
  uint64_t breakStartUs = 0;
  uint32_t bytesInBreak = 0;
  uint32_t charUs = 1528;   // time of one character on the line (7200 baud, 8-N-1 + start)
  bool haveSavedTermios = false;
  uint8_t savedTermios[64] = {};  // the device's settings before we opened it
  bool setLowLatencyFlag = false;   // ASYNC_LOW_LATENCY was off and we set it
  std::string latencyTimerPath;     // sysfs latency_timer we lowered, empty if none
  int savedLatencyTimer = -1;       // its value before, in ms
  struct SerialOverlap* overlap = nullptr;  // Windows: the pending read and write (win32/serial_device.cpp)
};

// Opens path. On failure *error says what happened, for the user.
// The group that owns the device at path ("dialout" when it cannot be
// told): the one a user joins to be allowed to open it.
std::string SerialDeviceGroup(const std::string& path);
// The system's own words for the error code an open gave (osError).
std::string SerialErrorReason(int osError);

SerialError OpenSerialDevice(SerialDevice* device, const std::string& path, const std::string& label,
                             std::string* error, int* osError);
// Restores the device's former settings and closes it. Safe when not open.
void CloseSerialDevice(SerialDevice* device);

enum class SerialLineResult {
  set,
  refused,  // the driver refused; the old settings stay
  rateOff,  // set, but the driver's rate (*actualBaud) is more than 2 % off
};
// Baud rate and frame format. *actualBaud (may be null) gets the rate the
// driver reports it set.
SerialLineResult SetSerialLine(SerialDevice* device, const SerialLine& line, uint32_t* actualBaud = nullptr);

// True when a line at got baud talks to one at asked: within 2 %, what an
// asynchronous frame of 11 or 12 bits tolerates on both sides together.
bool RateCloseEnough(uint32_t asked, uint32_t got);

// Where sysfs is (for each device's latency_timer); tests give a tree of
// their own. "" restores /sys.
void SetSerialSysfsRoot(const std::string& root);
// For tests of a driver that rounds rates: got = filter(asked) stands for
// what the driver reports. nullptr: the driver's own answer.
void SetSerialRateFilterForTests(uint32_t (*filter)(uint32_t asked));
void SetSerialBreak(SerialDevice* device, bool on);
// DTR and RTS; a pseudo-terminal has no modem lines, which is not an error.
void SetSerialModemLines(SerialDevice* device, bool dtr, bool rts);
// CTS, DSR, RI, DCD as the modem status register has them in bits 4..7;
// 0 where the device has no modem lines.
uint8_t SerialModemInputs(SerialDevice* device);

// Reads what is there, up to size bytes; 0 when nothing is. Sets hungUp
// when the other end is gone.
size_t ReadSerial(SerialDevice* device, uint8_t* buffer, size_t size);
enum class SerialWriteResult { sent, full, failed };
SerialWriteResult WriteSerial(SerialDevice* device, uint8_t byte);
// True when no byte written here is still waiting in the host's queue
// (or in the UART's shift register, where the driver can tell).
bool SerialOutputDrained(SerialDevice* device);

struct SerialWait {
  SerialDevice* device;
  bool input;   // wake when a byte can be read
  bool output;  // wake when a byte can be written
};
// Waits up to ms until one of the devices is ready as asked (or hung up).
// True when one is.
bool WaitSerialDevices(const SerialWait* waits, int count, unsigned ms);

// The same wait as part of a larger one: adds the device's entry (nothing
// when it has nothing to wait for), and takes what the wait found for it.
void AddSerialDeviceWait(WaitSet* set, const SerialWait& wait);
void FinishSerialDeviceWait(SerialDevice* device, const WaitSet& set);

// The c_cflag bits for a line format (size, parity, stop bits; CREAD and
// CLOCAL; BOTHER for output and input speed), so the mapping can be tested.
uint32_t SerialControlFlags(const SerialLine& line);

// Closes the trace file, so the next open reads SERIAL_TRACE again.
void CloseSerialTrace();

}  // namespace pc::host
