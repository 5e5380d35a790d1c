// Host serial devices on Windows: a COM port (\\.\COMn) opened for
// overlapped I/O. One read of one byte is always pending while the port is
// open (no time-outs: it ends when the byte comes); its event is what the
// idle wait sleeps on. When it ends, the bytes queued behind it are taken
// at once. (WaitCommEvent spins under wine on a pseudo-terminal, and there
// a read with the MAXDWORD "first byte" time-outs never ends.) Writes go one byte at a time, each
// overlapped; one still pending makes the next report full. Exclusive
// access is the system's own: a second open is refused.
#include "pc/host/serial_device.h"

#include <windows.h>

#include <chrono>
#include <cstring>

#include "pc/host/serial_line_break.h"
#include "pc/host/serial_trace.h"
#include "pc/host/win32/com_port_path.h"
#include "pc/host/win32/rate_read_back.h"
#include "pc/host/win32/text.h"

namespace pc::host {

static_assert(sizeof(DCB) <= sizeof(SerialDevice::savedTermios));

constexpr DWORD kReadChunk = 256;
constexpr DWORD kDriverQueueBytes = 4096;
// A rate within this many per mille of the one asked still frames bytes right.
constexpr uint32_t kRateTolerancePerMille = 20;

static struct {
  uint32_t (*rateFilter)(uint32_t) = nullptr;
  bool wineKnown = false;  // underWine has been looked up
  bool underWine = false;
} hostSerial;

struct SerialOverlap {
  HANDLE handle = INVALID_HANDLE_VALUE;
  OVERLAPPED read{};
  bool readPending = false;
  uint8_t readBuffer[kReadChunk] = {};
  DWORD readCount = 0;  // bytes of readBuffer not yet handed out
  DWORD readAt = 0;
  OVERLAPPED write{};
  bool writePending = false;
  uint8_t writeByte = 0;
};

static void MarkHungUp(SerialDevice* device, DWORD error) {
  if (device->hungUp) return;
  device->hungUp = true;
  TraceSerialEvent(*device, "hung up (" + SystemErrorText(error) + ")");
}

// After the first byte: the bytes the driver holds behind it, read at once.
static void TakeQueuedBytes(SerialDevice* device) {
  SerialOverlap* o = device->overlap;
  COMSTAT status{};
  DWORD errors = 0;
  if (!ClearCommError(o->handle, &errors, &status) || status.cbInQue == 0) return;
  DWORD room = kReadChunk - o->readAt - o->readCount;
  DWORD want = status.cbInQue < room ? status.cbInQue : room;
  if (want == 0) return;
  ResetEvent(o->read.hEvent);
  DWORD got = 0;
  if (!ReadFile(o->handle, o->readBuffer + o->readAt + o->readCount, want, &got, &o->read)) {
    if (GetLastError() != ERROR_IO_PENDING || !GetOverlappedResult(o->handle, &o->read, &got, TRUE)) {
      MarkHungUp(device, GetLastError());
      return;
    }
  }
  o->readCount += got;
}

// Starts the next read unless one is pending or bytes are still waiting.
static void StartRead(SerialDevice* device) {
  SerialOverlap* o = device->overlap;
  if (!o || o->readPending || o->readCount > 0 || device->hungUp) return;
  ResetEvent(o->read.hEvent);
  DWORD got = 0;
  o->readAt = 0;
  if (ReadFile(o->handle, o->readBuffer, 1, &got, &o->read)) {
    o->readCount = got;
    if (got > 0) {
      TakeQueuedBytes(device);
      SetEvent(o->read.hEvent);  // the wait must see these bytes
    }
    return;
  }
  DWORD error = GetLastError();
  if (error == ERROR_IO_PENDING) {
    o->readPending = true;
    return;
  }
  MarkHungUp(device, error);
}

// Takes a read that has completed.
static void CollectRead(SerialDevice* device) {
  SerialOverlap* o = device->overlap;
  if (!o || !o->readPending) return;
  DWORD got = 0;
  if (GetOverlappedResult(o->handle, &o->read, &got, FALSE)) {
    o->readPending = false;
    o->readAt = 0;
    o->readCount = got;
    if (got > 0) TakeQueuedBytes(device);
    return;
  }
  DWORD error = GetLastError();
  if (error == ERROR_IO_INCOMPLETE) return;
  o->readPending = false;
  MarkHungUp(device, error);
}

static bool WriteFinished(SerialDevice* device) {
  SerialOverlap* o = device->overlap;
  if (!o->writePending) return true;
  DWORD put = 0;
  if (GetOverlappedResult(o->handle, &o->write, &put, FALSE)) {
    o->writePending = false;
    return true;
  }
  DWORD error = GetLastError();
  if (error == ERROR_IO_INCOMPLETE) return false;
  o->writePending = false;
  MarkHungUp(device, error);
  return true;
}

static SerialError OpenFailure(DWORD osError, const std::string& path, const std::string& label, std::string* error) {
  std::string reason = SystemErrorText(osError);
  switch (osError) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
      *error = "Serial port " + path + " not found (" + reason + "). Set " + label +
               " to the port to use, for example " + label + "=COM3, or start with --port COM3.";
      return SerialError::notFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      *error = "Serial port " + path + " is in use by another program (" + reason + ").";
      return SerialError::inUse;
    default:
      *error = "Cannot open serial port " + path + " (" + reason + ").";
      return SerialError::failed;
  }
}

// Windows has no device groups: access to a port is the system's own.
std::string SerialDeviceGroup(const std::string&) { return std::string(); }

// A Windows system error code, not an errno.
std::string SerialErrorReason(int osError) { return SystemErrorText(static_cast<DWORD>(osError)); }

// "COM3" and "\\.\COM3" both name the port; COM10 and up need the long form.
SerialError OpenSerialDevice(SerialDevice* device, const std::string& path, const std::string& label,
                             std::string* error, int* osError) {
  CloseSerialDevice(device);
  *device = SerialDevice{};
  device->path = path;
  device->label = label;
  *osError = 0;
  error->clear();

  HANDLE handle = CreateFileW(WideText(ComPortDevicePath(path)).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    *osError = static_cast<int>(GetLastError());
    return OpenFailure(static_cast<DWORD>(*osError), path, label, error);
  }
  DCB saved{};
  saved.DCBlength = sizeof saved;
  if (!GetCommState(handle, &saved)) {
    *osError = static_cast<int>(GetLastError());
    CloseHandle(handle);
    *error = path + " is not a serial port (" + SystemErrorText(static_cast<DWORD>(*osError)) + ").";
    return SerialError::notSerial;
  }
  memcpy(device->savedTermios, &saved, sizeof saved);
  device->haveSavedTermios = true;

  // Binary, no flow control, no character replaced, errors not stopping
  // the line; the format as it was until the program sets one.
  DCB raw = saved;
  raw.fBinary = TRUE;
  raw.fOutxCtsFlow = raw.fOutxDsrFlow = FALSE;
  raw.fDtrControl = DTR_CONTROL_ENABLE;
  raw.fDsrSensitivity = FALSE;
  raw.fOutX = raw.fInX = FALSE;
  raw.fErrorChar = raw.fNull = FALSE;
  raw.fRtsControl = RTS_CONTROL_ENABLE;
  raw.fAbortOnError = FALSE;
  SetCommState(handle, &raw);
  SetupComm(handle, kDriverQueueBytes, kDriverQueueBytes);
  // No time-outs: a read ends when its bytes have come.
  COMMTIMEOUTS timeouts{0, 0, 0, 0, 0};
  if (!SetCommTimeouts(handle, &timeouts)) {
    *osError = static_cast<int>(GetLastError());
    CloseHandle(handle);
    *error = "Cannot set up serial port " + path + " (" + SystemErrorText(static_cast<DWORD>(*osError)) + ").";
    return SerialError::failed;
  }
  PurgeComm(handle, PURGE_RXCLEAR | PURGE_TXCLEAR | PURGE_RXABORT | PURGE_TXABORT);

  device->overlap = new SerialOverlap{};
  device->overlap->handle = handle;
  device->overlap->read.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  device->overlap->write.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  device->fd = static_cast<int>(reinterpret_cast<intptr_t>(handle));
  TraceSerialEvent(*device, "open " + path);
  StartRead(device);
  return SerialError::none;
}

void CloseSerialDevice(SerialDevice* device) {
  if (device->fd < 0 || !device->overlap) return;
  SerialOverlap* o = device->overlap;
  CancelIo(o->handle);
  DWORD ignored = 0;
  if (o->readPending) GetOverlappedResult(o->handle, &o->read, &ignored, TRUE);
  if (o->writePending) GetOverlappedResult(o->handle, &o->write, &ignored, TRUE);
  if (!device->hungUp) {
    if (device->breakOn) ClearCommBreak(o->handle);
    if (device->haveSavedTermios) {
      DCB saved{};
      memcpy(&saved, device->savedTermios, sizeof saved);
      SetCommState(o->handle, &saved);
    }
  }
  TraceSerialEvent(*device, "close");
  CloseHandle(o->read.hEvent);
  CloseHandle(o->write.hEvent);
  CloseHandle(o->handle);
  delete o;
  device->overlap = nullptr;
  device->fd = -1;
  device->breakOn = false;
  device->mayHoldOutput = false;
}

uint32_t SerialControlFlags(const SerialLine& line) {
  // The DCB's fields, packed for tests: size, parity, stop bits.
  uint32_t parity = line.parity == 'O' ? ODDPARITY : line.parity == 'E' ? EVENPARITY
                  : line.parity == 'M' ? MARKPARITY : line.parity == 'S' ? SPACEPARITY : NOPARITY;
  return static_cast<uint32_t>(line.dataBits) | parity << 8 | (line.stopBits == 2 ? TWOSTOPBITS : ONESTOPBIT) << 16;
}

bool RateCloseEnough(uint32_t asked, uint32_t got) {
  uint64_t diff = asked > got ? asked - got : got - asked;
  return diff * 1000 <= static_cast<uint64_t>(asked) * kRateTolerancePerMille;
}

// Windows drivers keep their latency settings themselves.
void SetSerialSysfsRoot(const std::string&) {}
void SetSerialRateFilterForTests(uint32_t (*filter)(uint32_t)) { hostSerial.rateFilter = filter; }

SerialLineResult SetSerialLine(SerialDevice* device, const SerialLine& line, uint32_t* actualBaud) {
  if (actualBaud) *actualBaud = 0;
  if (device->fd < 0 || !device->overlap) return SerialLineResult::refused;
  HANDLE handle = device->overlap->handle;
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (!GetCommState(handle, &dcb)) return SerialLineResult::refused;
  uint32_t flags = SerialControlFlags(line);
  dcb.BaudRate = line.baud;
  dcb.ByteSize = static_cast<BYTE>(flags & 0xFF);
  dcb.Parity = static_cast<BYTE>(flags >> 8 & 0xFF);
  dcb.StopBits = static_cast<BYTE>(flags >> 16 & 0xFF);
  dcb.fParity = dcb.Parity != NOPARITY;
  char text[64];
  snprintf(text, sizeof text, "line %u %u-%c-%u", line.baud, line.dataBits, line.parity, line.stopBits);
  if (!SetCommState(handle, &dcb)) {
    TraceSerialEvent(*device, std::string(text) + " refused (" + SystemErrorText(GetLastError()) + ")");
    return SerialLineResult::refused;
  }
  unsigned bits = 1u + line.dataBits + (line.parity == 'N' ? 0u : 1u) + line.stopBits;
  device->charUs = static_cast<uint32_t>((bits * 1000000ull + line.baud - 1) / (line.baud ? line.baud : 1));
  // A driver may take a rate and round it to what its chip makes.
  DCB actual{};
  actual.DCBlength = sizeof actual;
  uint32_t got = GetCommState(handle, &actual) ? actual.BaudRate : line.baud;
  if (hostSerial.rateFilter) got = hostSerial.rateFilter(line.baud);
  if (actualBaud) *actualBaud = got;
  std::string note = got != line.baud ? " (driver set " + std::to_string(got) + ")" : "";
  if (!hostSerial.wineKnown) {
    hostSerial.underWine = RunningUnderWine();
    hostSerial.wineKnown = true;
  }
  switch (JudgeRateReadBack(line.baud, got, hostSerial.underWine)) {
    case RateReadBack::close:
      TraceSerialEvent(*device, text + note);
      return SerialLineResult::set;
    case RateReadBack::unchecked:
      TraceSerialEvent(*device, text + note + ": wine set the rate by divisor and reads back its stand-in, not checked");
      return SerialLineResult::set;
    case RateReadBack::off:
      break;
  }
  TraceSerialEvent(*device, text + note + ": more than 2 % off, refused");
  return SerialLineResult::rateOff;
}

bool SerialDeviceUsable(const SerialDevice& device) { return device.fd >= 0 && device.overlap; }

void SetLineBreak(SerialDevice* device, bool on) {
  if (on) SetCommBreak(device->overlap->handle);
  else ClearCommBreak(device->overlap->handle);
}

void SetSerialModemLines(SerialDevice* device, bool dtr, bool rts) {
  if (device->fd < 0 || !device->overlap) return;
  EscapeCommFunction(device->overlap->handle, dtr ? SETDTR : CLRDTR);
  EscapeCommFunction(device->overlap->handle, rts ? SETRTS : CLRRTS);
}

// MS_CTS_ON and the others have the modem status register's bit places.
uint8_t SerialModemInputs(SerialDevice* device) {
  DWORD bits = 0;
  if (device->fd < 0 || !device->overlap || !GetCommModemStatus(device->overlap->handle, &bits)) return 0;
  return static_cast<uint8_t>(bits & (MS_CTS_ON | MS_DSR_ON | MS_RING_ON | MS_RLSD_ON));
}

size_t ReadSerial(SerialDevice* device, uint8_t* buffer, size_t size) {
  if (device->fd < 0 || !device->overlap || device->hungUp || size == 0) return 0;
  SerialOverlap* o = device->overlap;
  CollectRead(device);
  StartRead(device);  // a read that completed at once leaves its bytes waiting
  size_t n = o->readCount < size ? o->readCount : size;
  if (n == 0) return 0;
  memcpy(buffer, o->readBuffer + o->readAt, n);
  o->readAt += static_cast<DWORD>(n);
  o->readCount -= static_cast<DWORD>(n);
  TraceSerialBytes(*device, 'R', buffer, n);
  StartRead(device);
  return n;
}

SerialWriteResult WriteSerial(SerialDevice* device, uint8_t byte) {
  if (device->fd < 0 || !device->overlap || device->hungUp) return SerialWriteResult::failed;
  SerialOverlap* o = device->overlap;
  if (!WriteFinished(device)) return SerialWriteResult::full;
  if (device->hungUp) return SerialWriteResult::failed;
  o->writeByte = byte;
  ResetEvent(o->write.hEvent);
  if (!WriteFile(o->handle, &o->writeByte, 1, nullptr, &o->write)) {
    DWORD error = GetLastError();
    if (error != ERROR_IO_PENDING) {
      MarkHungUp(device, error);
      return SerialWriteResult::failed;
    }
  }
  o->writePending = true;
  TraceSerialBytes(*device, 'T', &byte, 1);
  device->mayHoldOutput = true;
  if (device->breakOn) ++device->bytesInBreak;
  return SerialWriteResult::sent;
}

bool SerialOutputDrained(SerialDevice* device) {
  if (device->fd < 0 || !device->overlap || !device->mayHoldOutput) return true;
  if (!WriteFinished(device)) return false;
  COMSTAT status{};
  DWORD errors = 0;
  if (ClearCommError(device->overlap->handle, &errors, &status) && status.cbOutQue > 0) return false;
  device->mayHoldOutput = false;
  return true;
}

void AddSerialDeviceWait(WaitSet* set, const SerialWait& wait) {
  SerialOverlap* o = wait.device->overlap;
  if (wait.device->fd < 0 || !o || wait.device->hungUp) return;
  if (wait.input) {
    StartRead(wait.device);
    if (o->readCount > 0) SetEvent(o->read.hEvent);  // bytes are there already
    AddWait(set, reinterpret_cast<WaitHandle>(o->read.hEvent), kWaitInput);
  }
  if (wait.output) {
    if (!o->writePending) SetEvent(o->write.hEvent);  // room now
    AddWait(set, reinterpret_cast<WaitHandle>(o->write.hEvent), kWaitOutput);
  }
}

// The reads and writes themselves find what the wait woke for.
void FinishSerialDeviceWait(SerialDevice* device, const WaitSet&) { CollectRead(device); }

}  // namespace pc::host
